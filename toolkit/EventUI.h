#pragma once
// Input and focus events as the paint manager hands them to one control (CControlUI::DoEvent).
#include "toolkit/WinDef.h"

namespace DuiLib {

class CControlUI;

enum EEventUI {
    UIEVENT_MOUSEMOVE = 1,
    UIEVENT_MOUSELEAVE,
    UIEVENT_MOUSEENTER,
    UIEVENT_BUTTONDOWN,
    UIEVENT_BUTTONUP,
    UIEVENT_DBLCLICK,
    UIEVENT_SCROLLWHEEL,  // wParam: steps, positive away from the user
    UIEVENT_KEYDOWN,      // chKey: the virtual key
    UIEVENT_CHAR,         // chKey: the character
    UIEVENT_SETFOCUS,
    UIEVENT_KILLFOCUS,
};

struct TEventUI {
    int Type = 0;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse;  // client coordinates
    TCHAR chKey = 0;
    WORD wKeyState = 0;  // MK_SHIFT, MK_CONTROL
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

}  // namespace DuiLib
