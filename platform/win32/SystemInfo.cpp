/*
 * Reports the processor architecture and processor count, either for the machine itself (Native)
 * or as this process sees it (Current).
 */
#include "platform/SystemInfo.h"

#include <windows.h>

namespace platform {
namespace {

SystemInfo From(const SYSTEM_INFO& raw) {
    SystemInfo info;
    info.wProcessorArchitecture = raw.wProcessorArchitecture;
    // A reported count of zero becomes one.
    info.dwNumberOfProcessors = raw.dwNumberOfProcessors > 0 ? raw.dwNumberOfProcessors : 1;
    return info;
}

}  // namespace

SystemInfo CWindowsSystemInfo::Native() {
    SYSTEM_INFO raw{};
    ::GetNativeSystemInfo(&raw);
    return From(raw);
}

SystemInfo CWindowsSystemInfo::Current() {
    SYSTEM_INFO raw{};
    ::GetSystemInfo(&raw);
    return From(raw);
}

}  // namespace platform
