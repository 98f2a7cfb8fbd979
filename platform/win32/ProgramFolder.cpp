/*
 * Finds the running executable's full path, growing the buffer until it fits, and the folder
 * holding it with its trailing separator kept.
 */
#include "platform/ProgramFolder.h"

#include <windows.h>

#include <vector>

namespace platform {

std::wstring ExecutablePath() {
    // GetModuleFileNameW cuts a long path silently: grow until the whole path fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return L"";
        // A count equal to the buffer size means the path was cut.
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        if (buffer.size() >= 32768) return L"";
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring ProgramFolder() {
    std::wstring path = ExecutablePath();
    const size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return L"";
    path.resize(separator + 1);
    return path;
}

}  // namespace platform
