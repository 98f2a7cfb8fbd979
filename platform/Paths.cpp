#include "platform/Paths.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {
namespace {

constexpr size_t kMaxFileName = 255;

template <typename Str>
Str FileNameOf(const Str& text, const typename Str::value_type* separators) {
    const size_t slash = text.find_last_of(separators);
    Str name = slash == Str::npos ? text : text.substr(slash + 1);
    using Ch = typename Str::value_type;
    const Ch stops[] = {Ch('?'), Ch('&'), Ch(0)};
    const size_t stop = name.find_first_of(stops);
    if (stop != Str::npos) name.resize(stop);
    if (name.size() > kMaxFileName) name.resize(kMaxFileName);
    return name;
}

template <typename Str>
Str AddSeparator(const Str& path, typename Str::value_type sep) {
    if (path.empty() || path.back() == sep) return path;
    return path + sep;
}

}  // namespace

#ifdef _WIN32
bool IsAbsolutePath(const std::wstring& path) {
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    const bool drive = path.size() >= 3 &&
                       ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                       path[1] == L':' && separator(path[2]);
    const bool network = path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
    return drive || network;
}

std::wstring FileNameOfPath(const std::wstring& path) {
    return FileNameOf(path, L"\\/");
}

bool SameFileName(const std::wstring& a, const std::wstring& b) {
    // Ordinal, with the file system's own upper-casing: not the user's locale.
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}
#else
bool IsAbsolutePath(const std::wstring& path) {
    return !path.empty() && path.front() == kPathSeparator;
}

std::wstring FileNameOfPath(const std::wstring& path) {
    return FileNameOf(path, L"/");
}

bool SameFileName(const std::wstring& a, const std::wstring& b) {
    return a == b;
}
#endif

std::string FileNameOfUrl(const std::string& url) {
    return FileNameOf(url, "/");
}

std::wstring WithTrailingSeparator(const std::wstring& path) {
#ifdef _WIN32
    if (!path.empty() && path.back() == L'/') return path;  // "/" separates on Windows too
#endif
    return AddSeparator(path, kPathSeparator);
}

std::string WithTrailingSeparator(const std::string& path) {
    return AddSeparator(path, kPathSeparatorA);
}

}  // namespace platform
