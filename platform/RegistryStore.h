#pragma once
// The registry kept as text files in the export format, one file per hive under a root folder
// ("HKEY_LOCAL_MACHINE.reg", "HKEY_CURRENT_USER.reg"). Models a 32-bit program on a 64-bit machine:
// under HKEY_LOCAL_MACHINE\SOFTWARE its default view and kKeyWow64_32Key go to the
// "SOFTWARE\WOW6432Node" branch, kKeyWow64_64Key to the path as written; on a 32-bit machine the
// view flags change nothing. Key and value names match without regard to case.
// Every call reads the hive afresh; writes lock the hive across processes, write a new file and
// rename it over the old one. Thread-safe and safe across processes.
#include <string>

#include "platform/Registry.h"

namespace platform {

class CRegistryStore : public IRegistry {
public:
    // `machineIs64Bit`: whether the machine's native architecture is a 64-bit one.
    CRegistryStore(std::wstring root, bool machineIs64Bit, bool programIs32Bit = true);

    long OpenKey(RegHive hive, const std::wstring& path, unsigned viewFlags) override;
    long QueryValue(RegHive hive, const std::wstring& path, const std::wstring& name, unsigned viewFlags,
                    RegValue& out) override;
    long SetValue(RegHive hive, const std::wstring& path, const std::wstring& name, unsigned viewFlags,
                  const RegValue& value, bool createKey) override;
    long DeleteValue(RegHive hive, const std::wstring& path, const std::wstring& name,
                     unsigned viewFlags) override;
    long DeleteTree(RegHive hive, const std::wstring& path, unsigned viewFlags) override;

    const std::wstring& Root() const { return m_strRoot; }
    // The path that a view resolves to (for tests and diagnostics).
    std::wstring ResolvePath(RegHive hive, const std::wstring& path, unsigned viewFlags) const;

private:
    std::wstring HiveFile(RegHive hive) const;

    std::wstring m_strRoot;
    bool m_bMachine64;
    bool m_bProgram32;
};

}  // namespace platform
