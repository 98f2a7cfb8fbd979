/*
 * Releases each of the installer's process-wide objects and empties the download totals and
 * expected digests, so that their next use builds them afresh.
 */
#include "support/ProcessState.h"

#include "download/DownloadTotals.h"
#include "download/ExpectedDigest.h"
#include "download/PartMerger.h"
#include "flow/MsgManager.h"
#include "runners/OLInteractFactory.h"
#include "state/InstallPublic.h"

namespace testsupport {

void ResetProcessState() {
    CMsgManager::Release();
    CPartMerger::Release();
    COLInteractFactory::Release();
    CInstallPublic::Release();
    DownloadTotals::Reset();
    SetExpectedDigests({});
}

}  // namespace testsupport
