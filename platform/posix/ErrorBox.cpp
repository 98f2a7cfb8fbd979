#include "platform/ErrorBox.h"

#include <cstdio>

#include "platform/TextConv.h"

namespace platform {

void ShowErrorBox(const std::wstring& title, const std::wstring& text) {
    std::fprintf(stderr, "%s: %s\n", WideToUtf8(title).c_str(), WideToUtf8(text).c_str());
}

}  // namespace platform
