#include "platform/ErrorBox.h"

#include <windows.h>

namespace platform {

void ShowErrorBox(const std::wstring& title, const std::wstring& text) {
    // No owner: nothing of ours is on the screen yet. In front, so that a start from the browser
    // does not leave it behind the browser's window.
    ::MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void ShowNoticeBox(const std::wstring& title, const std::wstring& text) {
    ::MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

}  // namespace platform
