/*
 * Shows errors and notices as terminal text. An error goes to standard error as "title: text", and
 * a notice goes to standard output without its title and is flushed at once.
 */
#include "platform/ErrorBox.h"

#include <cstdio>

#include "platform/TextConv.h"

namespace platform {

void ShowErrorBox(const std::wstring& title, const std::wstring& text) {
    std::fprintf(stderr, "%s: %s\n", WideToUtf8(title).c_str(), WideToUtf8(text).c_str());
}

void ShowNoticeBox(const std::wstring&, const std::wstring& text) {
    std::fputs(WideToUtf8(text).c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace platform
