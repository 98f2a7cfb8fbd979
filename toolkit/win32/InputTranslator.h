#pragma once
// Win32 side only (includes <windows.h>): turns one window's messages into the toolkit's input
// events. Never included by a file that sees toolkit/WinDef.h.
#include <windows.h>

#include <vector>

#include "toolkit/win32/Win32Shim.h"

namespace toolkit::win32 {

// What the translation remembers of one window between its messages.
struct InputState {
    bool buttonDown = false;     // the left button went down here and is not up yet (capture held)
    bool trackingLeave = false;  // TrackMouseEvent asked for the next WM_MOUSELEAVE
    bool minimized = false;
    wchar_t highSurrogate = 0;  // the first half of a character typed in two WM_CHARs
    int wheelRemainder = 0;     // high-resolution wheels send fractions of a notch
    Box bounds;                 // where we last put the window; other moves are reported
};

// Appends the events a message gives and answers whether it was handled (result then holds
// the window procedure's answer); unhandled messages go to DefWindowProcW.
bool TranslateInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, InputState& state,
                    std::vector<Event>& out, LRESULT& result);

}  // namespace toolkit::win32
