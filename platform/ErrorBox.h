#pragma once
// A message that the program cannot start, shown before any window of its own: on Windows a
// native message box (MessageBoxW with an error icon and one OK button), which returns when it is
// answered; elsewhere a line on standard error. Any thread; blocks until answered.
#include <string>

namespace platform {

void ShowErrorBox(const std::wstring& title, const std::wstring& text);
// The same for a text that is no error (the usage text asked for): an information icon on Windows,
// standard output elsewhere.
void ShowNoticeBox(const std::wstring& title, const std::wstring& text);

}  // namespace platform
