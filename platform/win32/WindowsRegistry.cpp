/*
 * Reads, writes and deletes registry values and keys under the local machine or current user hive,
 * and each call opens its own key through CKey, which closes it on return. Reads return strings
 * (expanded when stored as expandable), 32-bit numbers, or any other type as hex text, while
 * writes take only strings and numbers.
 */
#include "platform/WindowsRegistry.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <vector>

namespace platform {
namespace {

// Values above this are not the installer's and are not read.
constexpr DWORD kLargestValue = 1 << 20;

HKEY RootOf(RegHive hive) {
    // Any hive other than LocalMachine maps to the current user.
    return hive == RegHive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// The installer is a 32-bit program by design: without a flag it sees the 32-bit view, as it
// would on a 64-bit Windows, whatever this build's own width.
REGSAM ViewOf(unsigned viewFlags) {
    // Only the two view bits of the flags are kept; all other bits are dropped.
    const REGSAM view = static_cast<REGSAM>(viewFlags & (KEY_WOW64_32KEY | KEY_WOW64_64KEY));
    return view != 0 ? view : KEY_WOW64_32KEY;
}

class CKey {
public:
    CKey() = default;
    ~CKey() {
        if (m_key != nullptr) ::RegCloseKey(m_key);
    }
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;
    // Out hands the slot to the open or create call, which fills it; the destructor closes
    // whatever was stored there.
    HKEY* Out() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

long Open(RegHive hive, const std::wstring& path, unsigned viewFlags, REGSAM access, CKey& key) {
    return ::RegOpenKeyExW(RootOf(hive), path.c_str(), 0, access | ViewOf(viewFlags), key.Out());
}

std::wstring HexExport(DWORD type, const std::vector<BYTE>& bytes) {
    // REG_BINARY becomes "hex:" and any other type "hex(n):" with its number; e.g. type 7 with
    // bytes 0x41,0x00 gives "hex(7):41,00".
    std::wstring text = type == REG_BINARY ? L"hex:" : L"hex(" + std::to_wstring(type) + L"):";
    wchar_t pair[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::swprintf(pair, 4, L"%02x", bytes[i]);
        if (i > 0) text += L',';
        text += pair;
    }
    return text;
}

// "%ProgramFiles%\\Product" as the process's environment names it. False when it will not expand.
bool Expand(std::wstring& text) {
    const DWORD units = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    // The first call returns the needed length including the terminator; zero means failure, and a
    // length beyond the value limit is refused.
    if (units == 0 || units > kLargestValue) return false;
    std::wstring expanded(units, L'\0');
    const DWORD written = ::ExpandEnvironmentStringsW(text.c_str(), expanded.data(), units);
    if (written == 0 || written > units) return false;
    // written counts the terminator, so it is cut off; e.g. a result of 10 units keeps 9
    // characters.
    expanded.resize(written - 1);
    text = expanded;
    return true;
}

}  // namespace

long CWindowsRegistry::OpenKey(RegHive hive, const std::wstring& path, unsigned viewFlags) {
    CKey key;
    return Open(hive, path, viewFlags, KEY_READ, key);
}

long CWindowsRegistry::QueryValue(RegHive hive, const std::wstring& path, const std::wstring& name,
                                  unsigned viewFlags, RegValue& out) {
    CKey key;
    long status = Open(hive, path, viewFlags, KEY_QUERY_VALUE, key);
    if (status != ERROR_SUCCESS) return status;
    DWORD type = 0;
    DWORD size = 0;
    status = ::RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS) return status;
    if (size > kLargestValue) return ERROR_INVALID_DATA;
    std::vector<BYTE> bytes(size + sizeof(wchar_t));
    // The value may grow between the two calls: ask again with the new size, a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Each pass offers the buffer minus the spare wchar_t; on ERROR_MORE_DATA, size holds the
        // needed length, which is checked against the limit and used to grow the buffer.
        size = static_cast<DWORD>(bytes.size() - sizeof(wchar_t));
        status = ::RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, bytes.data(), &size);
        if (status != ERROR_MORE_DATA) break;
        if (size > kLargestValue) return ERROR_INVALID_DATA;
        bytes.resize(size + sizeof(wchar_t));
    }
    // A value that is still growing after four passes ends here with ERROR_MORE_DATA returned to
    // the caller.
    if (status != ERROR_SUCCESS) return status;
    bytes.resize(size);
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), size / sizeof(wchar_t));
        // Stored texts may or may not carry their terminator, or carry more than one.
        const size_t end = text.find(L'\0');
        // Everything from the first zero onward is dropped, so an embedded zero cuts the text
        // short.
        if (end != std::wstring::npos) text.resize(end);
        if (type == REG_EXPAND_SZ && !Expand(text)) return ERROR_INVALID_DATA;
        out.type = RegType::String;
        out.text = text;
        out.number = 0;
    } else if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD number = 0;
        std::memcpy(&number, bytes.data(), sizeof number);
        out.type = RegType::Dword;
        out.number = number;
        out.text.clear();
    } else {
        // Reached by every other type, and by a REG_DWORD whose size is not four bytes.
        out.type = RegType::Other;
        out.text = HexExport(type, bytes);
        out.number = 0;
    }
    return ERROR_SUCCESS;
}

long CWindowsRegistry::SetValue(RegHive hive, const std::wstring& path, const std::wstring& name,
                                unsigned viewFlags, const RegValue& value, bool createKey) {
    CKey key;
    // With createKey the key and any missing parents are made in the asked view; otherwise a
    // missing key fails with the open's status.
    long status = createKey
                      ? ::RegCreateKeyExW(RootOf(hive), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_SET_VALUE | ViewOf(viewFlags), nullptr, key.Out(), nullptr)
                      : Open(hive, path, viewFlags, KEY_SET_VALUE, key);
    if (status != ERROR_SUCCESS) return status;
    switch (value.type) {
        case RegType::String: {
            // The size in bytes includes the terminator; e.g. "abc" is stored as 8 bytes.
            const DWORD bytes = static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t));
            return ::RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(value.text.c_str()), bytes);
        }
        case RegType::Dword: {
            const DWORD number = value.number;
            return ::RegSetValueExW(key.Get(), name.c_str(), 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&number), sizeof number);
        }
        // Other values cannot be written back, so they end in ERROR_INVALID_DATA.
        case RegType::Other:
            break;
    }
    return ERROR_INVALID_DATA;
}

long CWindowsRegistry::DeleteValue(RegHive hive, const std::wstring& path, const std::wstring& name,
                                   unsigned viewFlags) {
    CKey key;
    const long status = Open(hive, path, viewFlags, KEY_SET_VALUE, key);
    if (status != ERROR_SUCCESS) return status;
    return ::RegDeleteValueW(key.Get(), name.c_str());
}

long CWindowsRegistry::DeleteTree(RegHive hive, const std::wstring& path, unsigned viewFlags) {
    // Open the parent in the asked view; RegDeleteTreeW then removes the key below it.
    const size_t split = path.find_last_of(L'\\');
    // With no backslash the parent is empty, so the hive root itself is opened.
    const std::wstring parent = split == std::wstring::npos ? L"" : path.substr(0, split);
    const std::wstring leaf = split == std::wstring::npos ? path : path.substr(split + 1);
    // A path that is empty or ends in a backslash has an empty leaf and is refused.
    if (leaf.empty()) return ERROR_INVALID_DATA;
    CKey key;
    const long status = Open(hive, parent, viewFlags, KEY_ALL_ACCESS, key);
    if (status != ERROR_SUCCESS) return status;
    return ::RegDeleteTreeW(key.Get(), leaf.c_str());
}

}  // namespace platform
