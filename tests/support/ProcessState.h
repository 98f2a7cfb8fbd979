#pragma once
// The installer's process-wide objects back as a fresh process finds them, between tests: the
// download manager (whose threads use the others) goes first, then the merger, the runner factory
// and the installer state; the download totals and the expected digests are emptied. Each is made
// afresh on its next use. The platform services and the shell opener are not touched here: a test
// puts its own in place for its lifetime (ScratchPlatform.h, RecordingShellOpen.h).
// Call from the test's thread while no window or transfer of the test still runs.
namespace testsupport {

void ResetProcessState();

}  // namespace testsupport
