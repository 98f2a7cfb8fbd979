/*
 * Fills SystemInfo on Linux. Current gives the online processor count and the architecture this
 * binary was built for. Native starts from Current and replaces the architecture with the one
 * uname reports, so a 32-bit build on a 64-bit kernel sees the machine's.
 */
#include "platform/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>

namespace platform {

SystemInfo CLinuxSystemInfo::Native() {
    SystemInfo info = Current();
    utsname name{};
    if (::uname(&name) != 0) return info;
    const char* m = name.machine;
    // aarch64 and arm64 are tested before the arm prefix so that 64-bit ARM is not taken for
    // 32-bit; an unknown name keeps Current's value.
    if (std::strcmp(m, "x86_64") == 0)
        info.wProcessorArchitecture = kProcessorArchitectureAmd64;
    else if (std::strcmp(m, "aarch64") == 0 || std::strcmp(m, "arm64") == 0)
        info.wProcessorArchitecture = kProcessorArchitectureArm64;
    else if (std::strcmp(m, "ia64") == 0)
        info.wProcessorArchitecture = kProcessorArchitectureIa64;
    else if (std::strncmp(m, "arm", 3) == 0)
        info.wProcessorArchitecture = kProcessorArchitectureArm;
    else if (m[0] == 'i' && std::strcmp(m + 2, "86") == 0)
        info.wProcessorArchitecture = kProcessorArchitectureIntel;
    return info;
}

SystemInfo CLinuxSystemInfo::Current() {
    SystemInfo info;
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure, so the count then falls back to 1.
    info.dwNumberOfProcessors = online > 0 ? static_cast<uint32_t>(online) : 1;
#if defined(__x86_64__)
    info.wProcessorArchitecture = kProcessorArchitectureAmd64;
#elif defined(__aarch64__)
    info.wProcessorArchitecture = kProcessorArchitectureArm64;
#elif defined(__i386__)
    info.wProcessorArchitecture = kProcessorArchitectureIntel;
#endif
    return info;
}

}  // namespace platform
