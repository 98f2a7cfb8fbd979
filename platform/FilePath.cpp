#include "platform/FilePath.h"

#include "platform/TextConv.h"

namespace platform {

std::filesystem::path ToPath(const std::wstring& text) {
    return std::filesystem::path(WideToUtf8(text));
}

std::filesystem::path Utf8ToPath(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::wstring FromPath(const std::filesystem::path& path) {
    return Utf8ToWideLenient(path.native());
}

}  // namespace platform
