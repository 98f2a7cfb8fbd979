#pragma once
// Points the process-wide platform services at a scratch folder for one test: a profile folder
// of its own (so Downloads, state and programs folders live there), a registry store under it, a
// machine of the chosen architecture, and the administrator's settings in the platform's own
// place under it (none until the test writes some). Restores the previous services when it ends.
#include <map>
#include <memory>
#include <string>

#include "platform/AdminSettings.h"
#include "platform/RegistryStore.h"
#include "platform/Services.h"
#include "platform/ShellFolders.h"
#include "platform/TextConv.h"
#include "support/ScratchDir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#endif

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
        // The policy key, read through the scratch registry.
        m_oldSettings = platform::SetAdminSettings(std::make_shared<platform::CPolicyKeySettings>());
#else
        m_oldFolders = platform::SetShellFolders(std::make_shared<platform::CLinuxShellFolders>(
            platform::Utf8ToWide(home.string()), platform::Utf8ToWide(m_dir.Path().string())));
        // "<scratch>/admin/etc/vantorel-movelo/settings.ini", owned by whoever runs the test.
        m_oldSettings = platform::SetAdminSettings(std::make_shared<platform::CSettingsFile>(
            platform::Utf8ToWide((m_dir / "admin").string()), static_cast<unsigned>(::getuid())));
#endif
        m_oldRegistry = platform::SetRegistry(m_registry);
        m_oldInfo = platform::SetSystemInformation(
            std::make_shared<platform::CFixedSystemInfo>(platform::SystemInfo{architecture, processors}));
    }
    ~ScratchPlatform() {
        platform::SetShellFolders(m_oldFolders);
        platform::SetRegistry(m_oldRegistry);
        platform::SetSystemInformation(m_oldInfo);
        platform::SetAdminSettings(m_oldSettings);
    }

    const ScratchDir& Dir() const { return m_dir; }
    std::filesystem::path Home() const { return m_dir / "home"; }
    platform::CRegistryStore& Registry() { return *m_registry; }

    // Sets administrator's settings as an administrator would: the policy key on Windows, the
    // settings file (section "Settings", mode 0644 in a 0755 folder) on Linux. Each call adds to
    // what earlier calls set.
    void SetAdminSettings(const std::map<std::string, std::string>& values) {
        for (const auto& [name, value] : values) m_mapAdmin[name] = value;
#ifdef _WIN32
        for (const auto& [name, value] : m_mapAdmin) {
            platform::RegValue text;
            text.text = platform::Utf8ToWide(value);
            m_registry->SetValue(platform::RegHive::LocalMachine, platform::CPolicyKeySettings::kKey,
                                 platform::Utf8ToWide(name), platform::kKeyWow64_64Key, text, true);
        }
#else
        const std::filesystem::path folder = AdminSettingsFile().parent_path();
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0755);
        std::ofstream file(AdminSettingsFile(), std::ios::binary | std::ios::trunc);
        file << "[Settings]\n";
        for (const auto& [name, value] : m_mapAdmin) file << name << "=" << value << "\n";
        file.close();
        ::chmod(AdminSettingsFile().c_str(), 0644);
#endif
    }
#ifndef _WIN32
    std::filesystem::path AdminSettingsFile() const { return m_dir / "admin/etc/vantorel-movelo/settings.ini"; }
#endif

private:
    ScratchDir m_dir;
    std::shared_ptr<platform::CRegistryStore> m_registry;
    std::shared_ptr<platform::IShellFolders> m_oldFolders;
    std::shared_ptr<platform::IRegistry> m_oldRegistry;
    std::shared_ptr<platform::ISystemInfo> m_oldInfo;
    std::shared_ptr<platform::IAdminSettings> m_oldSettings;
    std::map<std::string, std::string> m_mapAdmin;
};

}  // namespace testsupport
