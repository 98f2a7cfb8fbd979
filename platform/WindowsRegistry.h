#pragma once
// The Windows registry itself, through the Win32 registry functions. The view flags go to the
// calls as they are; no flag means the 32-bit view, as for the 32-bit program the installer was
// designed as, so a 64-bit build reads and writes where that program would.
// Texts are REG_SZ (REG_EXPAND_SZ is read expanded in the process's environment), numbers REG_DWORD; a value
// of another type reads as RegType::Other with its export form ("hex(N):..") and cannot be written.
#include "platform/Registry.h"

namespace platform {

class CWindowsRegistry : public IRegistry {
public:
    long OpenKey(RegHive hive, const std::wstring& path, unsigned viewFlags) override;
    long QueryValue(RegHive hive, const std::wstring& path, const std::wstring& name, unsigned viewFlags,
                    RegValue& out) override;
    long SetValue(RegHive hive, const std::wstring& path, const std::wstring& name, unsigned viewFlags,
                  const RegValue& value, bool createKey) override;
    long DeleteValue(RegHive hive, const std::wstring& path, const std::wstring& name,
                     unsigned viewFlags) override;
    long DeleteTree(RegHive hive, const std::wstring& path, unsigned viewFlags) override;
};

}  // namespace platform
