#pragma once
// The crash report: when the process receives a fatal signal (segmentation fault, bus error,
// illegal instruction, arithmetic fault, abort), a handler running on an alternate stack writes a
// text report (signal, fault address, thread, backtrace, memory map) to a fixed file, replacing an
// earlier one, and the process then ends with the same signal. Nothing is shown.
#include <string>

namespace platform {

// "<state folder>/Quaybreak_dmp.txt"; empty when there is no state folder.
std::wstring DefaultCrashReportPath();

// Installs the handler for the whole process, writing to `reportPath` (its folder is made now).
// Returns false when the handler could not be installed. Call from the first thread at start-up.
bool InstallCrashReportHandler(const std::wstring& reportPath);

}  // namespace platform
