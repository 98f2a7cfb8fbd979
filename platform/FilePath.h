#pragma once
// The one way from the installer's wide path text to the file system's path and back. Every file
// access goes through ToPath: a narrow path would be read in the ANSI code page on Windows, where
// the path is made from the wide text itself; on Linux the path's bytes are the text's UTF-8.
#include <filesystem>
#include <string>

namespace platform {

// Empty when the text does not convert (a lone surrogate on Linux).
std::filesystem::path ToPath(const std::wstring& text);
// For UTF-8 text from files and libraries (a narrow path would be read in the ANSI code page).
std::filesystem::path Utf8ToPath(const std::string& text);
// What does not decode is replaced, so a name read from a folder is never lost.
std::wstring FromPath(const std::filesystem::path& path);

}  // namespace platform
