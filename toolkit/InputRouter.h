#pragma once
// Turns input events into window messages the way Windows does: a button press first asks the
// window WM_NCHITTEST; on the caption it becomes WM_NCLBUTTONDOWN (whose default handling drags
// the window, in our own code, since no window manager may be there to do it), elsewhere
// WM_LBUTTONDOWN, with the mouse captured until the button is released; a second press soon
// after on the same spot is a double click. Input for a disabled window is dropped: that is how
// a modal dialog keeps its owner from reacting. Keys go to the window with keyboard focus, with
// Alt held as WM_SYSKEYDOWN. UI thread only.
#include <chrono>

#include "toolkit/InputEvent.h"

class CInputRouter {
public:
    void Route(const CInputEvent& ev);

    // Starts moving the window with the mouse from the screen point (default handling of a
    // button press on the caption).
    void BeginDrag(HWND hWnd, POINT ptScreen);
    bool IsDragging() const { return m_hDrag != nullptr; }

    // The window that takes keys, or null.
    HWND Active() const { return m_hActive; }
    // Gives keyboard focus to the window (WM_KILLFOCUS to the one that had it, WM_SETFOCUS to it).
    void Activate(HWND hWnd);
    // The high bit is set while the key (VK_SHIFT, VK_CONTROL, VK_MENU) is held.
    short KeyState(int nVirtKey) const;

    // Forgets a window that is being destroyed.
    void Forget(HWND hWnd);
    void Reset();

private:
    void MouseDown(const CInputEvent& ev, POINT ptScreen);
    void MouseMove(const CInputEvent& ev, POINT ptScreen);
    void MouseUp(const CInputEvent& ev, POINT ptScreen);
    void Key(const CInputEvent& ev);
    bool IsDoubleClick(HWND hWnd, POINT ptScreen);

    HWND m_hCapture = nullptr;
    HWND m_hDrag = nullptr;
    POINT m_ptDragAnchor;  // display screen position where the drag began
    POINT m_ptTrueOffset;  // display screen position minus ours, for the event being routed
    RECT m_rcDragStart;
    HWND m_hActive = nullptr;
    int m_nMods = 0;
    HWND m_hLastDown = nullptr;
    POINT m_ptLastDown;
    std::chrono::steady_clock::time_point m_tLastDown;
};
