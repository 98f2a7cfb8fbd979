#pragma once
// Facts about the machine, in the Windows model: the processor architecture numbers of
// SYSTEM_INFO and the logical processor count.
#include <cstdint>
#include <memory>

namespace platform {

inline constexpr uint16_t kProcessorArchitectureIntel = 0;
inline constexpr uint16_t kProcessorArchitectureArm = 5;
inline constexpr uint16_t kProcessorArchitectureIa64 = 6;
inline constexpr uint16_t kProcessorArchitectureAmd64 = 9;
inline constexpr uint16_t kProcessorArchitectureArm64 = 12;
inline constexpr uint16_t kProcessorArchitectureUnknown = 0xFFFF;

struct SystemInfo {
    uint16_t wProcessorArchitecture = kProcessorArchitectureUnknown;
    uint32_t dwNumberOfProcessors = 1;
};

class ISystemInfo {
public:
    virtual ~ISystemInfo() = default;
    // The machine's own architecture, whatever this program was built for.
    virtual SystemInfo Native() = 0;
    // What the program sees; the processor count is the number of logical processors online.
    virtual SystemInfo Current() = 0;
};

// True when the architecture is one that Windows runs 32-bit programs under redirection on.
bool Is64BitArchitecture(uint16_t architecture);

#ifdef _WIN32
// GetNativeSystemInfo and GetSystemInfo.
class CWindowsSystemInfo : public ISystemInfo {
public:
    SystemInfo Native() override;
    SystemInfo Current() override;
};
#else
// The machine as the kernel reports it (uname, online processors).
class CLinuxSystemInfo : public ISystemInfo {
public:
    SystemInfo Native() override;
    SystemInfo Current() override;
};
#endif

// Fixed answers, for tests that play another machine.
class CFixedSystemInfo : public ISystemInfo {
public:
    explicit CFixedSystemInfo(SystemInfo info) : m_info(info) {}
    SystemInfo Native() override { return m_info; }
    SystemInfo Current() override { return m_info; }

private:
    SystemInfo m_info;
};

}  // namespace platform
