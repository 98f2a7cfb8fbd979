#include "support/ServerPath.h"

#include <windows.h>

#include <vector>

namespace testsupport {
namespace {

std::string UnixName(const std::filesystem::path& path) {
    // Wine's own export, looked up at run time: a Windows linker knows no such function.
    using Function = char*(CDECL*)(const wchar_t*);
    static const auto function = reinterpret_cast<Function>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (function == nullptr) return "";
    char* name = function(path.wstring().c_str());
    if (name == nullptr) return "";
    std::string result = name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

}  // namespace

// Wine names only paths whose folders exist; the rest of a path not made yet is appended as it is.
std::string ServerPath(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path existing = std::filesystem::absolute(path, ec);
    if (ec) return "";
    std::vector<std::filesystem::path> rest;
    while (!std::filesystem::exists(existing, ec) && existing.has_relative_path()) {
        rest.push_back(existing.filename());
        existing = existing.parent_path();
    }
    std::string result = UnixName(existing);
    if (result.empty()) return "";
    for (auto it = rest.rbegin(); it != rest.rend(); ++it) {
        if (result.back() != '/') result += '/';
        result += it->string();
    }
    return result;
}

}  // namespace testsupport
