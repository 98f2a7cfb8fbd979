#pragma once
// The path rules of the installer, kept in one place. On Windows the separator is "\" ("/" is
// read as one too) and a full path starts with a drive letter and a colon ("C:\") or is a network
// path ("\\server\share"); on Linux the separator is "/" and a full path starts with it. The file
// name of a path or an address ends before the first "?" or "&" and holds at most 255 characters.
// Addresses always use "/".
#include <string>

namespace platform {

#ifdef _WIN32
inline constexpr wchar_t kPathSeparator = L'\\';
#else
inline constexpr wchar_t kPathSeparator = L'/';
#endif
inline constexpr char kPathSeparatorA = '/';

// True for a path that names a location on its own.
bool IsAbsolutePath(const std::wstring& path);

// The text after the last separator, cut before the first "?" or "&" after it, at most 255
// characters.
std::string FileNameOfUrl(const std::string& url);
std::wstring FileNameOfPath(const std::wstring& path);

// True when two file names name the same entry of a folder: on Windows regardless of case, as
// its file systems compare names; on Linux when they are the same text.
bool SameFileName(const std::wstring& a, const std::wstring& b);

// Adds a trailing separator when the text has none (empty text stays empty).
std::wstring WithTrailingSeparator(const std::wstring& path);
std::string WithTrailingSeparator(const std::string& path);

}  // namespace platform
