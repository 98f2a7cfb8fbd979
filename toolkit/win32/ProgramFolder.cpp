// The program's folder from its module name (wide, so that any name survives).
#include "toolkit/ProgramFolder.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace toolkit {

std::string ProgramFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        // A name that fills the buffer may be cut short, so the buffer doubles from MAX_PATH until
        // the name fits, giving up with "./" past 32768 characters or on failure.
        length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return "./";
        if (length < buffer.size()) break;
        if (buffer.size() >= 32768) return "./";
        buffer.resize(buffer.size() * 2);
    }
    std::wstring path(buffer.data(), length);
    std::replace(path.begin(), path.end(), L'\\', L'/');
    // Keeps everything through the last slash, e.g. C:/App/run.exe gives C:/App/; with no slash
    // the string becomes empty, converts to nothing and gives "./".
    path.erase(path.find_last_of(L'/') + 1);
    const int n = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0,
                                      nullptr, nullptr);
    if (n <= 0) return "./";
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), utf8.data(), n, nullptr,
                        nullptr);
    return utf8;
}

}  // namespace toolkit
