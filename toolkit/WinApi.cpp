// The window and message functions of WinApi.h: the front of the window layer. It calls down into
// the windows (CNativeWindow), the focus and mouse (CInputRouter) and the queue (CMessageQueue),
// and composes what involves more than one of them (showing, destroying); none of those calls
// back up into these functions.
#include "toolkit/WinApi.h"

#include <algorithm>

#include "toolkit/MessageQueue.h"
#include "toolkit/NativeWindow.h"
#include "toolkit/UiScale.h"

namespace {

// A handle whose window is already marked destroyed counts as no window, so the functions below
// fail on it as on an unknown handle.
std::shared_ptr<CNativeWindow> Live(HWND hWnd) {
    auto window = CNativeWindow::Find(hWnd);
    return window && !window->IsDestroyed() ? window : nullptr;
}

// Only these four commands take the focus; SW_SHOWNA, SW_MINIMIZE, SW_HIDE and any other command
// leave it where it is.
bool Activates(int nCmdShow) {
    return nCmdShow == SW_SHOWNORMAL || nCmdShow == SW_SHOW || nCmdShow == SW_SHOWMAXIMIZED ||
           nCmdShow == SW_RESTORE;
}

// The window's new state, then the keyboard focus: it follows a window shown with activation,
// and leaves a hidden window for its owner. Returns whether the window was visible.
bool ShowAndFocus(CNativeWindow& window, int nCmdShow) {
    CInputRouter& router = CMessageQueue::Get().Router();
    const bool wasVisible = window.Show(nCmdShow);
    // A window destroyed while being shown gets no focus change here.
    if (window.IsDestroyed()) return wasVisible;
    if (nCmdShow == SW_HIDE) {
        // Only a window that was visible and active hands the focus on; the focus is cleared
        // first, so with no visible owner no window stays active.
        if (wasVisible && router.Active() == window.Handle()) {
            router.Activate(nullptr);
            auto owner = Live(window.Owner());
            if (owner && owner->IsVisible()) router.Activate(owner->Handle());
        }
    } else if (Activates(nCmdShow) && window.IsEnabled()) {
        // A disabled window is shown but does not take the focus.
        router.Activate(window.Handle());
    }
    return wasVisible;
}

// In Windows' order: the owned windows first, then the window is hidden, gives the focus back to
// its owner, gets WM_DESTROY, loses its timers, gets WM_NCDESTROY and its handle goes.
void Destroy(CNativeWindow& window) {
    // Checked before anything else, so a refused start sends no message and touches neither focus
    // nor timers.
    if (!window.BeginDestroy()) return;
    // Holds a reference so the window outlives every step below.
    const std::shared_ptr<CNativeWindow> keep = window.shared_from_this();
    const HWND hWnd = window.Handle();
    for (auto& other : CNativeWindow::All()) {
        // Owned windows go first and depth first, each running the whole sequence before this
        // window continues.
        if (other->Owner() == hWnd) Destroy(*other);
    }
    // Show is called directly, not through ShowAndFocus, because the focus is handled below once
    // the router has forgotten the handle.
    window.Show(SW_HIDE);
    CMessageQueue& queue = CMessageQueue::Get();
    queue.Router().Forget(hWnd);
    // Only an owned window passes the focus on, and only when nothing is active after Forget; a
    // hidden or destroyed owner gets nothing.
    if (window.Owner() != nullptr && queue.Router().Active() == nullptr) {
        auto owner = Live(window.Owner());
        if (owner && owner->IsVisible()) queue.Router().Activate(owner->Handle());
    }
    // WM_DESTROY comes before the timers are killed and EndDestroy runs, so its handler runs
    // before the handle is ended.
    window.Send(WM_DESTROY, 0, 0);
    queue.KillTimers(hWnd);
    window.EndDestroy();
    // Wakes a loop waiting in GetMessage (a modal loop for this window) when the window ended
    // inside input or a task, which GetMessage handles without returning; nothing receives it.
    MSG wake;
    wake.hwnd = hWnd;
    wake.message = WM_NULL;
    queue.Post(wake);
}

}  // namespace

// Uses Exists rather than Live, so it does not check IsDestroyed.
BOOL IsWindow(HWND hWnd) {
    return CNativeWindow::Exists(hWnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd) {
    auto window = Live(hWnd);
    return window && window->IsVisible() ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
    auto window = Live(hWnd);
    return window && window->IsEnabled() ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    auto window = Live(hWnd);
    if (!window) return FALSE;
    // Returns what Enable reports; a dead handle gives FALSE.
    return window->Enable(bEnable != FALSE) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hWnd) {
    auto window = Live(hWnd);
    return window && window->IsMinimized() ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hWnd) {
    auto window = Live(hWnd);
    return window && window->IsMaximized() ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    auto window = Live(hWnd);
    if (!window) return FALSE;
    return ShowAndFocus(*window, nCmdShow) ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND hWnd) {
    auto window = Live(hWnd);
    if (!window) return FALSE;
    Destroy(*window);
    return TRUE;
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
    auto window = Live(hWnd);
    // Only GW_OWNER is answered; every other command gives null.
    if (!window || uCmd != GW_OWNER) return nullptr;
    return window->Owner();
}

HWND GetParent(HWND hWnd) {
    return GetWindow(hWnd, GW_OWNER);
}

// The previous active window is returned even when the new one is dead or disabled and the focus
// does not move.
HWND SetActiveWindow(HWND hWnd) {
    CInputRouter& router = CMessageQueue::Get().Router();
    HWND previous = router.Active();
    auto window = Live(hWnd);
    if (window && window->IsEnabled()) router.Activate(hWnd);
    return previous;
}

HWND GetActiveWindow() {
    return CMessageQueue::Get().Router().Active();
}

// Walks All() from its end, so the window listed last wins; a null class or title matches any
// window, and destroyed windows are skipped.
HWND FindWindowW(LPCWSTR pszClassName, LPCWSTR pszTitle) {
    auto all = CNativeWindow::All();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const auto& window = *it;
        if (window->IsDestroyed()) continue;
        if (pszClassName != nullptr && window->ClassName() != pszClassName) continue;
        if (pszTitle != nullptr && window->Title() != pszTitle) continue;
        return window->Handle();
    }
    return nullptr;
}

BOOL SetWindowTextW(HWND hWnd, LPCWSTR pszTitle) {
    auto window = Live(hWnd);
    if (!window) return FALSE;
    window->SetTitle(pszTitle == nullptr ? L"" : pszTitle);
    return TRUE;
}

int GetWindowTextW(HWND hWnd, wchar_t* pszBuffer, int nMaxCount) {
    auto window = Live(hWnd);
    if (!window || pszBuffer == nullptr || nMaxCount <= 0) return 0;
    const std::wstring& title = window->Title();
    // Example: title "Hello" with nMaxCount 4 copies "Hel" and the terminator and returns 3; a
    // zero or negative count writes nothing.
    const int count = std::min(static_cast<int>(title.size()), nMaxCount - 1);
    std::copy(title.begin(), title.begin() + count, pszBuffer);
    pszBuffer[count] = L'\0';
    return count;
}

LONG GetWindowLongW(HWND hWnd, int nIndex) {
    auto window = Live(hWnd);
    if (!window) return 0;
    if (nIndex == GWL_STYLE) return static_cast<LONG>(window->Style());
    if (nIndex == GWL_EXSTYLE) return static_cast<LONG>(window->ExStyle());
    return 0;
}

// The old value is read before writing; an index other than GWL_STYLE and GWL_EXSTYLE returns 0
// and changes nothing.
LONG SetWindowLongW(HWND hWnd, int nIndex, LONG nValue) {
    auto window = Live(hWnd);
    if (!window) return 0;
    const LONG previous = GetWindowLongW(hWnd, nIndex);
    if (nIndex == GWL_STYLE) window->SetStyle(static_cast<DWORD>(nValue));
    if (nIndex == GWL_EXSTYLE) window->SetExStyle(static_cast<DWORD>(nValue));
    return previous;
}

BOOL GetWindowRect(HWND hWnd, RECT* pRect) {
    auto window = Live(hWnd);
    if (!window || pRect == nullptr) return FALSE;
    *pRect = window->WindowRect();
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, RECT* pRect) {
    auto window = Live(hWnd);
    if (!window || pRect == nullptr) return FALSE;
    *pRect = RECT{0, 0, window->Width(), window->Height()};
    return TRUE;
}

// The client area starts at the window's top left, there being no frame: window at 100, 50 and
// point 130, 70 gives 30, 20.
BOOL ScreenToClient(HWND hWnd, POINT* pPoint) {
    auto window = Live(hWnd);
    if (!window || pPoint == nullptr) return FALSE;
    pPoint->x -= window->WindowRect().left;
    pPoint->y -= window->WindowRect().top;
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, POINT* pPoint) {
    auto window = Live(hWnd);
    if (!window || pPoint == nullptr) return FALSE;
    pPoint->x += window->WindowRect().left;
    pPoint->y += window->WindowRect().top;
    return TRUE;
}

// hWndInsertAfter is ignored. A move keeps the current size, a resize keeps the left and top just
// set, and a negative size becomes 0; showing or hiding comes after the new rectangle is set.
BOOL SetWindowPos(HWND hWnd, HWND, int x, int y, int cx, int cy, UINT uFlags) {
    auto window = Live(hWnd);
    if (!window) return FALSE;
    RECT rc = window->WindowRect();
    if ((uFlags & SWP_NOMOVE) == 0) {
        const int w = rc.right - rc.left;
        const int h = rc.bottom - rc.top;
        rc = RECT{x, y, x + w, y + h};
    }
    if ((uFlags & SWP_NOSIZE) == 0) {
        rc.right = rc.left + (cx < 0 ? 0 : cx);
        rc.bottom = rc.top + (cy < 0 ? 0 : cy);
    }
    window->SetRect(rc);
    if (uFlags & SWP_HIDEWINDOW) ShowAndFocus(*window, SW_HIDE);
    if (uFlags & SWP_SHOWWINDOW) ShowAndFocus(*window, (uFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    return TRUE;
}

// Never activates, and bRepaint is ignored.
BOOL MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL) {
    return SetWindowPos(hWnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns 1 for any live window, a null region included.
int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL) {
    auto window = Live(hWnd);
    if (!window) return 0;
    window->SetRegion(hRgn);
    return 1;
}

HMONITOR MonitorFromWindow(HWND hWnd, DWORD dwFlags) {
    // One screen per backend window; the handle carries the window it was asked for.
    if (Live(hWnd)) return reinterpret_cast<HMONITOR>(hWnd);
    // A dead or unknown window gets null only with MONITOR_DEFAULTTONULL; otherwise the value 1,
    // which GetMonitorInfoW reads as no window.
    if (dwFlags == MONITOR_DEFAULTTONULL) return nullptr;
    return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(1));
}

BOOL GetMonitorInfoW(HMONITOR hMonitor, MONITORINFO* pInfo) {
    if (hMonitor == nullptr || pInfo == nullptr) return FALSE;
    // The value 1 and a handle whose window has since died both ask the backend for the screen
    // with no window.
    HWND hWnd = reinterpret_cast<std::uintptr_t>(hMonitor) == 1 ? nullptr : reinterpret_cast<HWND>(hMonitor);
    CMessageQueue::Get().Backend().GetScreen(Live(hWnd) ? hWnd : nullptr, pInfo->rcMonitor, pInfo->rcWork);
    // The backend reports screen pixels; both rectangles are turned into layout pixels through the
    // current scale.
    pInfo->rcMonitor = toolkit::ToLayout(pInfo->rcMonitor);
    pInfo->rcWork = toolkit::ToLayout(pInfo->rcWork);
    pInfo->dwFlags = 1;  // MONITORINFOF_PRIMARY
    return TRUE;
}

LRESULT SendMessageW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto window = Live(hWnd);
    if (!window) return 0;
    return window->Send(uMsg, wParam, lParam);
}

BOOL PostMessageW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Only checks that the handle exists; the window is not asked anything, and the message waits
    // in the queue until it is dispatched.
    if (!CNativeWindow::Exists(hWnd)) return FALSE;
    MSG msg;
    msg.hwnd = hWnd;
    msg.message = uMsg;
    msg.wParam = wParam;
    msg.lParam = lParam;
    CMessageQueue::Get().Post(msg);
    return TRUE;
}

void PostQuitMessage(int nExitCode) {
    CMessageQueue::Get().PostQuit(nExitCode);
}

LRESULT DefWindowProcW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto window = Live(hWnd);
    if (!window) return 0;
    switch (uMsg) {
        case WM_CLOSE:
            Destroy(*window);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are masked off before matching.
            switch (wParam & 0xFFF0) {
                case SC_MINIMIZE:
                    ShowAndFocus(*window, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowAndFocus(*window, SW_MAXIMIZE);
                    break;
                case SC_RESTORE:
                    ShowAndFocus(*window, SW_RESTORE);
                    break;
                case SC_CLOSE:
                    window->Send(WM_CLOSE, 0, 0);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_NCHITTEST:
            // Every point counts as client area unless the window procedure answers otherwise
            // itself.
            return HTCLIENT;
        case WM_NCLBUTTONDOWN:
            if (wParam == HTCAPTION) {
                // A press on the caption starts a drag at the point packed in lParam.
                CMessageQueue::Get().Router().BeginDrag(hWnd,
                                                        POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            }
            return 0;
        case WM_NCLBUTTONDBLCLK:
            // A double click on the caption toggles maximise through WM_SYSCOMMAND, so the window
            // procedure can still handle it.
            if (wParam == HTCAPTION)
                window->Send(WM_SYSCOMMAND, window->IsMaximized() ? SC_RESTORE : SC_MAXIMIZE, 0);
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 becomes SC_CLOSE, then WM_CLOSE, which here ends in Destroy unless the window
            // procedure handles it.
            if (wParam == static_cast<WPARAM>(VK_F4)) window->Send(WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        default:
            return 0;
    }
}

BOOL GetMessageW(MSG* pMsg, HWND, UINT, UINT) {
    if (pMsg == nullptr) return FALSE;
    // The window and filter arguments are ignored; every message of the queue is taken.
    return CMessageQueue::Get().GetMessage(*pMsg) ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* pMsg) {
    if (pMsg == nullptr) return 0;
    return CMessageQueue::Get().Dispatch(*pMsg);
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}  // typed characters arrive as WM_CHAR already

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, void*) {
    if (!Live(hWnd)) return 0;
    CMessageQueue::Get().SetTimer(hWnd, nIDEvent, uElapse);
    // An id of 0 is reported as 1; the timer function is ignored, so expiry arrives only as
    // WM_TIMER.
    return nIDEvent == 0 ? 1 : nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    // Goes to the queue without looking the window up.
    return CMessageQueue::Get().KillTimer(hWnd, uIDEvent) ? TRUE : FALSE;
}

BOOL InvalidateRect(HWND hWnd, const RECT*, BOOL) {
    auto window = Live(hWnd);
    if (!window) return FALSE;
    // The whole window is invalidated; the rectangle and erase flag are ignored.
    window->Invalidate();
    return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
    auto window = Live(hWnd);
    if (!window) return FALSE;
    // Paints only when something is invalid; otherwise nothing happens.
    if (window->IsInvalid()) window->PaintNow();
    return TRUE;
}

BOOL RedrawWindow(HWND hWnd, const RECT*, HRGN, UINT uFlags) {
    auto window = Live(hWnd);
    if (!window) return FALSE;
    // The rectangle, region and other flags are ignored; RDW_INVALIDATE together with
    // RDW_UPDATENOW paints at once.
    if (uFlags & RDW_INVALIDATE) window->Invalidate();
    if ((uFlags & RDW_UPDATENOW) && window->IsInvalid()) window->PaintNow();
    return TRUE;
}

short GetKeyState(int nVirtKey) {
    return CMessageQueue::Get().Router().KeyState(nVirtKey);
}
