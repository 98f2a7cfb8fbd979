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

// Why a name that came from outside (the file name of a download address) cannot be a file of
// its own inside a folder; empty when it can. One rule on every platform, the stricter of the two:
// not empty, not "." or "..", none of \ / : * ? " < > | nor a control character, no trailing dot or
// space, no device name (IsDeviceName), at most 255 units of UTF-16 and 255 bytes of UTF-8.
std::string RefusedFileName(const std::wstring& name);

// True for a name that Windows takes as a device wherever it stands in a path: CON, PRN, AUX, NUL,
// COM0 to COM9, LPT0 to LPT9 (also with the superscript digits 1, 2 and 3), CONIN$, CONOUT$ and
// CLOCK$, in any case, with any extension, trailing dots and spaces ignored.
bool IsDeviceName(const std::wstring& component);

// The local file name of a download address: FileNameOfUrl's text, not cut to any length, as a
// plain file name. False, with the reason, when it is not valid UTF-8 or not a plain file name
// (RefusedFileName); `name` then holds the text as far as it could be read, for the log.
bool DownloadFileNameOfUrl(const std::string& url, std::wstring& name, std::string& why);

// True when two file names name the same entry of a folder: on Windows regardless of case, as
// its file systems compare names; on Linux when they are the same text.
bool SameFileName(const std::wstring& a, const std::wstring& b);

// Adds a trailing separator when the text has none (empty text stays empty).
std::wstring WithTrailingSeparator(const std::wstring& path);
std::string WithTrailingSeparator(const std::string& path);

}  // namespace platform
