#pragma once
// The crash report, written to a fixed file that replaces an earlier one; nothing is shown.
// Linux: on a fatal signal (segmentation fault, bus error, illegal instruction, arithmetic fault,
// abort) a handler on an alternate stack writes a text report (signal, fault address, thread,
// backtrace, memory map), and the process then ends with the same signal.
// Windows: on an unhandled exception or abort() a minidump is written, and the process ends with
// the exception's code (3 after abort), without the system's error box.
#include <string>

namespace platform {

// "<state folder>/Quaybreak_dmp.txt" (Windows: "<state folder>\Quaybreak.dmp"); empty when there
// is no state folder.
std::wstring DefaultCrashReportPath();

// Installs the handler for the whole process, writing to `reportPath` (its folder is made now).
// Returns false when the handler could not be installed. Call from the first thread at start-up.
bool InstallCrashReportHandler(const std::wstring& reportPath);

}  // namespace platform
