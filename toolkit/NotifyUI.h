#pragma once
// Notifications from controls to the window: "click" (a button, option, check box or text was
// clicked), "itemselect" (a combo box's selection changed: wParam new index, lParam old index),
// "selectchanged" (an option or check box changed state), "textchanged" and "return" (edit
// field), "dropdown" (combo list opened), "windowinit" (the window's layout is in place; sent
// once, from the message loop, after AttachDialog).
#include <string>

#include "toolkit/WinDef.h"

namespace DuiLib {

class CControlUI;

struct TNotifyUI {
    std::wstring sType;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    // Called on the UI thread, synchronously, while the control is alive.
    virtual void Notify(TNotifyUI& msg) = 0;
};

}  // namespace DuiLib
