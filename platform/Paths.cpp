#include "platform/Paths.h"

namespace platform {
namespace {

constexpr size_t kMaxFileName = 255;

template <typename Str>
Str FileNameOf(const Str& text, typename Str::value_type sep) {
    const size_t slash = text.rfind(sep);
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

bool IsAbsolutePath(const std::wstring& path) { return !path.empty() && path.front() == kPathSeparator; }

std::string FileNameOfUrl(const std::string& url) { return FileNameOf(url, kPathSeparatorA); }

std::wstring FileNameOfPath(const std::wstring& path) { return FileNameOf(path, kPathSeparator); }

std::wstring WithTrailingSeparator(const std::wstring& path) { return AddSeparator(path, kPathSeparator); }

std::string WithTrailingSeparator(const std::string& path) { return AddSeparator(path, kPathSeparatorA); }

}  // namespace platform
