/*
 * Converts between the installer's wide path text and std::filesystem::path: on Windows the wide
 * text is native, elsewhere the native bytes are UTF-8.
 */
#include "platform/FilePath.h"

#include "platform/TextConv.h"

namespace platform {

std::filesystem::path ToPath(const std::wstring& text) {
#ifdef _WIN32
    return std::filesystem::path(text);
#else
    return std::filesystem::path(WideToUtf8(text));
#endif
}

std::filesystem::path Utf8ToPath(const std::string& text) {
    // Going through u8string makes the path take the bytes as UTF-8, not the narrow code page.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::wstring FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
    return path.native();
#else
    return Utf8ToWideLenient(path.native());
#endif
}

}  // namespace platform
