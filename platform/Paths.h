#pragma once
// The path rules of the installer in their Linux form, kept in one place: the separator is "/",
// an "absolute path" stands where Windows asks for a drive letter and a colon, and the file name
// of a path or an address ends before the first "?" or "&" and holds at most 255 characters.
#include <string>

namespace platform {

inline constexpr wchar_t kPathSeparator = L'/';
inline constexpr char kPathSeparatorA = '/';

// True for a path that names a location on its own (starts with "/").
bool IsAbsolutePath(const std::wstring& path);

// The text after the last separator ("/" in paths and addresses alike), cut before the first
// "?" or "&" after it, at most 255 characters.
std::string FileNameOfUrl(const std::string& url);
std::wstring FileNameOfPath(const std::wstring& path);

// Adds a trailing separator when the text has none (empty text stays empty).
std::wstring WithTrailingSeparator(const std::wstring& path);
std::string WithTrailingSeparator(const std::string& path);

}  // namespace platform
