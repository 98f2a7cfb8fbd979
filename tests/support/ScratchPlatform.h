#pragma once
// Points the process-wide platform services at a scratch folder for one test: a profile folder
// of its own (so Downloads, state and programs folders live there), a registry store under it, and
// a machine of the chosen architecture. Restores the previous services when it ends.
#include <memory>

#include "platform/RegistryStore.h"
#include "platform/Services.h"
#include "platform/ShellFolders.h"
#include "platform/TextConv.h"
#include "support/ScratchDir.h"

namespace testsupport {

class ScratchPlatform {
public:
    explicit ScratchPlatform(uint16_t architecture = platform::kProcessorArchitectureAmd64, uint32_t processors = 4) {
        const std::filesystem::path home = m_dir / "home";
        std::filesystem::create_directories(home);
        m_registry = std::make_shared<platform::CRegistryStore>(
            platform::Utf8ToWide((m_dir / "registry").string()), platform::Is64BitArchitecture(architecture));
#ifdef _WIN32
        m_oldFolders = platform::SetShellFolders(std::make_shared<platform::CWindowsShellFolders>(home.wstring()));
#else
        m_oldFolders = platform::SetShellFolders(std::make_shared<platform::CLinuxShellFolders>(
            platform::Utf8ToWide(home.string()), platform::Utf8ToWide(m_dir.Path().string())));
#endif
        m_oldRegistry = platform::SetRegistry(m_registry);
        m_oldInfo = platform::SetSystemInformation(
            std::make_shared<platform::CFixedSystemInfo>(platform::SystemInfo{architecture, processors}));
    }
    ~ScratchPlatform() {
        platform::SetShellFolders(m_oldFolders);
        platform::SetRegistry(m_oldRegistry);
        platform::SetSystemInformation(m_oldInfo);
    }

    const ScratchDir& Dir() const { return m_dir; }
    std::filesystem::path Home() const { return m_dir / "home"; }
    platform::CRegistryStore& Registry() { return *m_registry; }

private:
    ScratchDir m_dir;
    std::shared_ptr<platform::CRegistryStore> m_registry;
    std::shared_ptr<platform::IShellFolders> m_oldFolders;
    std::shared_ptr<platform::IRegistry> m_oldRegistry;
    std::shared_ptr<platform::ISystemInfo> m_oldInfo;
};

}  // namespace testsupport
