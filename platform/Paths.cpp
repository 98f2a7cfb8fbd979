/*
 * Implements the installer's path rules separately for Windows and Linux: absolute-path tests,
 * file names taken from paths and addresses, refusal of unsafe file names, name comparison and
 * trailing separators. FileNameOf does the shared cut for paths and addresses.
 * DownloadFileNameOfUrl repeats that cut without the length limit, decodes the UTF-8, and then
 * applies RefusedFileName, which uses IsDeviceName. On Windows names are compared without regard
 * to case; on Linux they must be the same text.
 */
#include "platform/Paths.h"

#include <algorithm>
#include <cwctype>
#include <string_view>

#include "platform/TextConv.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {
namespace {

// Serves as the UTF-16 unit limit in FileNameOf and RefusedFileName and as the UTF-8 byte limit in
// RefusedFileName.
constexpr size_t kMaxFileName = 255;

template <typename Str>
Str FileNameOf(const Str& text, const typename Str::value_type* separators) {
    // Takes the text after the last separator and cuts it at the first "?" or "&"; for example
    // "a/b/setup.exe?x=1" gives "setup.exe".
    const size_t slash = text.find_last_of(separators);
    Str name = slash == Str::npos ? text : text.substr(slash + 1);
    using Ch = typename Str::value_type;
    // Ch(0) ends the list, because find_first_of reads a pointer as null-terminated, so it is not
    // itself a stop character.
    const Ch stops[] = {Ch('?'), Ch('&'), Ch(0)};
    const size_t stop = name.find_first_of(stops);
    if (stop != Str::npos) name.resize(stop);
    if (name.size() > kMaxFileName) name.resize(kMaxFileName);
    return name;
}

template <typename Str>
Str AddSeparator(const Str& path, typename Str::value_type sep) {
    // An existing trailing separator is not doubled, and empty text stays empty.
    if (path.empty() || path.back() == sep) return path;
    return path + sep;
}

}  // namespace

#ifdef _WIN32
bool IsAbsolutePath(const std::wstring& path) {
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    // "C:" or "C:foo" has no separator after the colon, so it is relative to that drive's current
    // folder and is refused.
    const bool drive = path.size() >= 3 &&
                       ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                       path[1] == L':' && separator(path[2]);
    // "\\server" counts as a network path, but a third separator ("\\\x") does not.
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

bool IsDeviceName(const std::wstring& component) {
    // Windows reads only what comes before the first dot, without trailing dots and spaces.
    std::wstring base = component.substr(0, component.find(L'.'));
    while (!base.empty() && (base.back() == L' ' || base.back() == L'.')) base.pop_back();
    for (wchar_t& c : base) c = static_cast<wchar_t>(std::towupper(c));
    static const wchar_t* const kNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
    for (const wchar_t* name : kNames)
        if (base == name) return true;
    // Only four-letter names qualify, so "LPT²" is a device and "COM10" is not.
    if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0))
        return false;
    const wchar_t digit = base[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

std::string RefusedFileName(const std::wstring& name) {
    if (name.empty()) return "it is empty";
    if (name == L"." || name == L"..") return "it is a dot segment";
    for (const wchar_t c : name) {
        if (c < 0x20 || c == 0x7F) return "it holds a control character";
        if (std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos)
            return std::string("it holds the character ") + static_cast<char>(c);
    }
    if (name.back() == L'.' || name.back() == L' ') return "it ends with a dot or a space";
    if (IsDeviceName(name)) return "it is a device name";
    if (name.size() > kMaxFileName) return "it is longer than 255 units";
    const std::string utf8 = WideToUtf8(name);
    if (utf8.empty()) return "it is not valid text";  // a lone half of a surrogate pair
    // The byte limit can bite after the unit limit passes: 100 CJK characters are 100 units but
    // 300 bytes.
    if (utf8.size() > kMaxFileName) return "it is longer than 255 bytes";
    return "";
}

bool DownloadFileNameOfUrl(const std::string& url, std::wstring& name, std::string& why) {
    const size_t slash = url.find_last_of('/');
    std::string text = slash == std::string::npos ? url : url.substr(slash + 1);
    // When neither character is found, find_first_of returns npos, so min keeps the whole text.
    text.resize(std::min(text.size(), text.find_first_of("?&")));
    name = Utf8ToWide(text);
    // Utf8ToWide gives empty text for invalid input; empty input instead goes on to
    // RefusedFileName, which reports "it is empty".
    if (name.empty() && !text.empty()) {
        name = Utf8ToWideLenient(text);
        why = "it is not valid UTF-8";
        return false;
    }
    why = RefusedFileName(name);
    return why.empty();
}

std::wstring WithTrailingSeparator(const std::wstring& path) {
#ifdef _WIN32
    // A path that already ends in "/" gets no "\" added after it.
    if (!path.empty() && path.back() == L'/') return path;  // "/" separates on Windows too
#endif
    return AddSeparator(path, kPathSeparator);
}

std::string WithTrailingSeparator(const std::string& path) {
    return AddSeparator(path, kPathSeparatorA);
}

}  // namespace platform
