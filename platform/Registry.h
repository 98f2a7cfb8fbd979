#pragma once
// The registry as the installer sees it: hives, keys addressed by "\"-separated paths, named
// values of text or 32-bit number type, and the 32/64-bit views of a 32-bit program on a 64-bit
// machine. Results are the registry's status numbers, so callers keep the Windows logic.
#include <cstdint>
#include <string>

namespace platform {

enum class RegHive { LocalMachine, CurrentUser };

// View flags, with their Windows values.
inline constexpr unsigned kKeyWow64_64Key = 0x0100;
inline constexpr unsigned kKeyWow64_32Key = 0x0200;

// Status numbers, with their Windows values.
inline constexpr long kErrorSuccess = 0;
inline constexpr long kErrorFileNotFound = 2;
inline constexpr long kErrorAccessDenied = 5;
inline constexpr long kErrorInvalidData = 13;
inline constexpr long kErrorMoreData = 234;

enum class RegType { String, Dword, Other };

struct RegValue {
    RegType type = RegType::String;
    std::wstring text;      // String: the text; Other: the export form after "=" (kept as it stands)
    uint32_t number = 0;    // Dword
};

class IRegistry {
public:
    virtual ~IRegistry() = default;

    // kErrorSuccess when the key exists in the given view, kErrorFileNotFound when not, another
    // status when the hive cannot be read.
    virtual long OpenKey(RegHive hive, const std::wstring& path, unsigned viewFlags) = 0;
    // Reads one value; kErrorFileNotFound for a missing key or value.
    virtual long QueryValue(RegHive hive, const std::wstring& path, const std::wstring& name,
                            unsigned viewFlags, RegValue& out) = 0;
    // Writes one value, creating the key and its parents when asked to; never loses what the hive
    // held: a hive that cannot be read is left untouched and the write fails.
    virtual long SetValue(RegHive hive, const std::wstring& path, const std::wstring& name,
                          unsigned viewFlags, const RegValue& value, bool createKey) = 0;
    virtual long DeleteValue(RegHive hive, const std::wstring& path, const std::wstring& name,
                             unsigned viewFlags) = 0;
    // Removes a key with everything under it.
    virtual long DeleteTree(RegHive hive, const std::wstring& path, unsigned viewFlags) = 0;
};

}  // namespace platform
