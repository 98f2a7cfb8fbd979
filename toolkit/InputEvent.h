#pragma once
// One piece of user input as a backend (or the test driver) reports it, before the toolkit turns
// it into window messages (hit test, dragging, capture, double clicks, modality).
#include <string>

#include "toolkit/WinDef.h"

struct CInputEvent {
    enum class EKind {
        MouseMove,
        MouseDown,  // left button
        MouseUp,
        MouseWheel,
        MouseLeave,
        KeyDown,
        KeyUp,
        Text,          // typed characters
        CloseRequest,  // the display asks the window to close (window manager, Alt+F4 outside)
        Exposed,       // the display lost the window's picture
        Moved,         // the display moved the window (ptScreen is its new top-left corner)
        FocusLost,
        FocusGained,
        Restored,  // the display brought a minimised window back
    };
    // Modifier bits.
    static constexpr int kShift = 1;
    static constexpr int kCtrl = 2;
    static constexpr int kAlt = 4;

    EKind kind = EKind::MouseMove;
    HWND hwnd = nullptr;
    POINT ptClient;  // mouse position in the window
    POINT ptScreen;  // the same on the screen, when bHasScreen
    bool bHasScreen = false;
    int nKey = 0;  // virtual key (VK_*, or 'A'..'Z', '0'..'9')
    int nMods = 0;
    int nWheel = 0;  // wheel steps, positive away from the user
    std::wstring strText;
};
