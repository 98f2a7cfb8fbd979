/*
 * Turns backend input events into messages for toolkit windows. Route finds the target window,
 * builds a screen point from the toolkit's window rectangle and hands each kind to MouseDown,
 * MouseMove, MouseUp or Key. Between calls the router keeps the capturing window from a press to
 * its release, a drag started by BeginDrag, the last press for double-click detection, the active
 * window and the last modifier bits, which KeyState reads. Activate sends the focus messages, and
 * Forget and Reset drop state that refers to windows.
 */
#include "toolkit/InputRouter.h"

#include <cstdlib>

#include "toolkit/NativeWindow.h"

namespace {

// A second press on the same window counts as a double click within 500 ms and within 4 pixels of
// the first along each axis.
constexpr auto kDoubleClickTime = std::chrono::milliseconds(500);
constexpr int kDoubleClickDistance = 4;

// Builds the MK_ bits of a mouse message's wParam; bButton adds MK_LBUTTON, used for a press and
// for moves during capture.
WPARAM MouseKeys(int nMods, bool bButton) {
    WPARAM keys = bButton ? MK_LBUTTON : 0;
    if (nMods & CInputEvent::kShift) keys |= MK_SHIFT;
    if (nMods & CInputEvent::kCtrl) keys |= MK_CONTROL;
    return keys;
}

// Subtracts the same toolkit rectangle that Route added, so a client point comes back unchanged:
// left 100 and client x 5 give screen 105 and then client 5 again.
POINT ToClient(const CNativeWindow& window, POINT ptScreen) {
    return POINT{ptScreen.x - window.WindowRect().left, ptScreen.y - window.WindowRect().top};
}

}  // namespace

void CInputRouter::Route(const CInputEvent& original) {
    CInputEvent ev = original;
    if (ev.hwnd == nullptr) ev.hwnd = m_hActive;  // keys typed without a window go to the focused one
    auto window = CNativeWindow::Find(ev.hwnd);
    if (!window || window->IsDestroyed()) return;
    // Messages take positions from the toolkit's own idea of where the window is; only dragging
    // follows the display's screen position, whose differences stay right even when a window
    // manager placed the window elsewhere.
    const POINT ptScreen{window->WindowRect().left + ev.ptClient.x, window->WindowRect().top + ev.ptClient.y};
    // For example, if the toolkit places the window at 100 but the display reports screen x 130
    // for client x 5, the offset is 25. The offset is 0 when the event carries no screen position.
    m_ptTrueOffset =
        ev.bHasScreen ? POINT{ev.ptScreen.x - ptScreen.x, ev.ptScreen.y - ptScreen.y} : POINT{0, 0};
    switch (ev.kind) {
        case CInputEvent::EKind::MouseDown:
            // Recorded before dispatch, so handlers that call KeyState see this press's Shift and
            // Ctrl.
            m_nMods = ev.nMods;
            MouseDown(ev, ptScreen);
            break;
        case CInputEvent::EKind::MouseMove:
            MouseMove(ev, ptScreen);
            break;
        case CInputEvent::EKind::MouseUp:
            m_nMods = ev.nMods;
            MouseUp(ev, ptScreen);
            break;
        case CInputEvent::EKind::MouseWheel:
            if (window->IsEnabled()) {
                // Steps times WHEEL_DELTA go into the high word, cut to 16 bits: one step toward
                // the user gives -120, stored as 0xFF88. The position is in screen coordinates.
                window->Send(WM_MOUSEWHEEL,
                             MouseKeys(ev.nMods, false) |
                                 (static_cast<WPARAM>(static_cast<WORD>(ev.nWheel * WHEEL_DELTA)) << 16),
                             MAKELPARAM(ptScreen.x, ptScreen.y));
            }
            break;
        case CInputEvent::EKind::MouseLeave:
            // Skipped while the mouse is captured or a window is being dragged.
            if (m_hCapture == nullptr && m_hDrag == nullptr) window->Send(WM_MOUSELEAVE, 0, 0);
            break;
        case CInputEvent::EKind::KeyDown:
        case CInputEvent::EKind::KeyUp:
        case CInputEvent::EKind::Text:
            Key(ev);
            break;
        case CInputEvent::EKind::CloseRequest:
            if (window->IsEnabled()) window->Send(WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case CInputEvent::EKind::Exposed:
            window->Invalidate();
            break;
        case CInputEvent::EKind::Moved: {
            // Keeps the window's size and moves its top-left corner to the position the display
            // reports.
            RECT rc = window->WindowRect();
            const int w = rc.right - rc.left;
            const int h = rc.bottom - rc.top;
            window->SetRect(RECT{ev.ptScreen.x, ev.ptScreen.y, ev.ptScreen.x + w, ev.ptScreen.y + h}, true);
            break;
        }
        case CInputEvent::EKind::FocusLost:
            // Only the active window's loss clears activation; a late loss for a window already
            // replaced does nothing.
            if (m_hActive == ev.hwnd) Activate(nullptr);
            break;
        case CInputEvent::EKind::FocusGained:
            if (window->IsEnabled()) Activate(ev.hwnd);
            break;
        case CInputEvent::EKind::Restored:
            // A restore for a window that is not minimised is ignored.
            if (!window->IsMinimized()) break;
            window->Show(SW_RESTORE);
            // Enabled and destroyed are checked again after Show, before activating.
            if (window->IsEnabled() && !window->IsDestroyed()) Activate(ev.hwnd);
            break;
    }
}

void CInputRouter::MouseDown(const CInputEvent& ev, POINT ptScreen) {
    auto window = CNativeWindow::Find(ev.hwnd);
    if (!window->IsEnabled()) return;
    // Activation comes first, so the focus messages arrive before the button message.
    if (m_hActive != ev.hwnd) Activate(ev.hwnd);
    // Tested before the hit test, so caption presses also count toward a double click.
    const bool doubleClick = IsDoubleClick(ev.hwnd, ptScreen);
    const LPARAM screen = MAKELPARAM(ptScreen.x, ptScreen.y);
    const LRESULT hit = window->Send(WM_NCHITTEST, 0, screen);
    // A window destroyed during the hit test gets no button message.
    if (window->IsDestroyed()) return;
    // Caption presses go as non-client messages and do not take capture.
    if (hit == HTCAPTION) {
        window->Send(doubleClick ? WM_NCLBUTTONDBLCLK : WM_NCLBUTTONDOWN, HTCAPTION, screen);
        return;
    }
    m_hCapture = ev.hwnd;
    const POINT client = ToClient(*window, ptScreen);
    // The press still ends the sequence, but only windows with CS_DBLCLKS get WM_LBUTTONDBLCLK;
    // other windows get a second WM_LBUTTONDOWN.
    const bool dbl = doubleClick && (window->ClassStyle() & CS_DBLCLKS) != 0;
    window->Send(dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MouseKeys(ev.nMods, true),
                 MAKELPARAM(client.x, client.y));
}

void CInputRouter::MouseMove(const CInputEvent& ev, POINT ptScreen) {
    if (m_hDrag != nullptr) {
        auto dragged = CNativeWindow::Find(m_hDrag);
        if (!dragged || dragged->IsDestroyed()) {
            m_hDrag = nullptr;
            return;
        }
        // Moves the window by the pointer's travel in display terms: a start left of 200, an
        // anchor of 305 and a pointer now at 320 with offset 0 give x 215.
        const int x = m_rcDragStart.left + ptScreen.x + m_ptTrueOffset.x - m_ptDragAnchor.x;
        const int y = m_rcDragStart.top + ptScreen.y + m_ptTrueOffset.y - m_ptDragAnchor.y;
        dragged->SetRect(RECT{x, y, x + dragged->Width(), y + dragged->Height()});
        return;
    }
    // During capture, moves go to the capturing window with client coordinates relative to it,
    // even outside it, and MK_LBUTTON is set only then.
    HWND target = m_hCapture != nullptr ? m_hCapture : ev.hwnd;
    auto window = CNativeWindow::Find(target);
    if (!window || !window->IsEnabled()) return;
    const POINT client = ToClient(*window, ptScreen);
    window->Send(WM_MOUSEMOVE, MouseKeys(ev.nMods, m_hCapture != nullptr), MAKELPARAM(client.x, client.y));
}

void CInputRouter::MouseUp(const CInputEvent& ev, POINT ptScreen) {
    // The release that ends a drag sends no message and leaves capture as it is.
    if (m_hDrag != nullptr) {
        m_hDrag = nullptr;
        return;
    }
    HWND target = m_hCapture != nullptr ? m_hCapture : ev.hwnd;
    // Capture ends at the release, before the message is sent.
    m_hCapture = nullptr;
    auto window = CNativeWindow::Find(target);
    if (!window || !window->IsEnabled()) return;
    const POINT client = ToClient(*window, ptScreen);
    window->Send(WM_LBUTTONUP, MouseKeys(ev.nMods, false), MAKELPARAM(client.x, client.y));
}

void CInputRouter::Key(const CInputEvent& ev) {
    m_nMods = ev.nMods;
    auto window = CNativeWindow::Find(ev.hwnd);
    if (!window || !window->IsEnabled()) return;
    if (ev.kind == CInputEvent::EKind::Text) {
        // Each character becomes its own WM_CHAR, and the loop stops once a handler has destroyed
        // the window.
        for (wchar_t c : ev.strText) {
            if (window->IsDestroyed()) return;
            window->Send(WM_CHAR, static_cast<WPARAM>(c), 1);
        }
        return;
    }
    // With Alt held, keys go as system key messages.
    const bool alt = (ev.nMods & CInputEvent::kAlt) != 0;
    UINT msg = 0;
    if (ev.kind == CInputEvent::EKind::KeyDown) {
        msg = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    } else {
        msg = alt ? WM_SYSKEYUP : WM_KEYUP;
    }
    window->Send(msg, static_cast<WPARAM>(ev.nKey), 1);
}

bool CInputRouter::IsDoubleClick(HWND hWnd, POINT ptScreen) {
    const auto now = std::chrono::steady_clock::now();
    // For example, presses at x 100 and x 103 on the same window, 300 ms apart, form a double
    // click.
    const bool dbl = hWnd == m_hLastDown && now - m_tLastDown <= kDoubleClickTime &&
                     std::abs(ptScreen.x - m_ptLastDown.x) <= kDoubleClickDistance &&
                     std::abs(ptScreen.y - m_ptLastDown.y) <= kDoubleClickDistance;
    // A double click ends the sequence: a third press starts a new one.
    m_hLastDown = dbl ? nullptr : hWnd;
    m_ptLastDown = ptScreen;
    m_tLastDown = now;
    return dbl;
}

void CInputRouter::BeginDrag(HWND hWnd, POINT ptScreen) {
    auto window = CNativeWindow::Find(hWnd);
    // A maximised window cannot be dragged.
    if (!window || window->IsMaximized()) return;
    m_hDrag = hWnd;
    // The anchor includes the display offset, just as MouseMove adds it, so only differences in
    // display positions move the window.
    m_ptDragAnchor = POINT{ptScreen.x + m_ptTrueOffset.x, ptScreen.y + m_ptTrueOffset.y};
    m_rcDragStart = window->WindowRect();
}

void CInputRouter::Activate(HWND hWnd) {
    if (hWnd == m_hActive) return;
    HWND previous = m_hActive;
    m_hActive = hWnd;
    // m_hActive changes before the old window hears WM_KILLFOCUS; if its handler activates yet
    // another window, the WM_SETFOCUS for this one is skipped.
    if (auto old = CNativeWindow::Find(previous)) old->Send(WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (m_hActive != hWnd) return;  // the old window moved the focus on
    if (auto now = CNativeWindow::Find(hWnd)) now->Send(WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
}

short CInputRouter::KeyState(int nVirtKey) const {
    int bit = 0;
    if (nVirtKey == VK_SHIFT) bit = CInputEvent::kShift;
    if (nVirtKey == VK_CONTROL) bit = CInputEvent::kCtrl;
    if (nVirtKey == VK_MENU) bit = CInputEvent::kAlt;
    // A modifier reads as down (high bit 0x8000) when the last key or button event carried it; any
    // other key reads as up.
    return (m_nMods & bit) != 0 ? static_cast<short>(0x8000) : 0;
}

// Clears every reference to the window, so no later event is routed to it through capture,
// dragging, double-click history or activation.
void CInputRouter::Forget(HWND hWnd) {
    if (m_hCapture == hWnd) m_hCapture = nullptr;
    if (m_hDrag == hWnd) m_hDrag = nullptr;
    if (m_hLastDown == hWnd) m_hLastDown = nullptr;
    if (m_hActive == hWnd) m_hActive = nullptr;
}

// Assigns a freshly constructed router, so every piece of tracked state returns to its initial
// value.
void CInputRouter::Reset() {
    *this = CInputRouter();
}
