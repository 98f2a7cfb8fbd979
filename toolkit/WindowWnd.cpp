/*
 * Ties a C++ object to one native window. Create makes the window, stores its handle and starts it
 * with a callback into Procedure, which passes every message to the virtual HandleMessage. On
 * WM_NCDESTROY, Procedure clears m_hWnd before OnFinalMessage, which may delete the object. Close
 * saves its code on the native window and posts WM_CLOSE. ShowModal runs a nested message loop
 * until that window is destroyed, then returns the saved code.
 */
#include "toolkit/WindowWnd.h"

#include "toolkit/MessageQueue.h"
#include "toolkit/NativeWindow.h"
#include "toolkit/PaintManagerUI.h"
#include "toolkit/Utf8.h"

namespace DuiLib {

CWindowWnd::~CWindowWnd() {
    // An object that dies before its window: the window must not call into it any more.
    if (m_hWnd != nullptr) {
        HWND hWnd = m_hWnd;
        m_hWnd = nullptr;
        ::DestroyWindow(hWnd);
    }
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y,
                        int cx, int cy, HMENU) {
    // One window per object: Create fails while a handle is held.
    if (m_hWnd != nullptr) return nullptr;
    // A null class name or title becomes an empty string, and a negative size becomes zero.
    auto window = CNativeWindow::Make(
        CMessageQueue::Get().Backend(), GetWindowClassName() == nullptr ? L"" : GetWindowClassName(),
        GetClassStyle(), pstrName == nullptr ? L"" : pstrName, dwStyle, dwExStyle,
        RECT{x, y, x + (cx < 0 ? 0 : cx), y + (cy < 0 ? 0 : cy)}, hwndParent);
    if (!window) return nullptr;
    // From here on this object may end inside any message (OnFinalMessage): only locals are used.
    const HWND hWnd = window->Handle();
    // Set before Start, so handlers that run during WM_CREATE already see the handle.
    m_hWnd = hWnd;
    if (!window->Start(
            [this](UINT uMsg, WPARAM wParam, LPARAM lParam) { return Procedure(uMsg, wParam, lParam); })) {
        ::DestroyWindow(hWnd);  // WM_CREATE refused; nothing when a handler destroyed it already
        return nullptr;
    }
    if (dwStyle & WS_VISIBLE) ::ShowWindow(hWnd, SW_SHOW);
    // A handler run by the show may have destroyed the window.
    return window->IsDestroyed() ? nullptr : hWnd;
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc,
                        HMENU hMenu) {
    return Create(hwndParent, pstrName, dwStyle, dwExStyle, rc.left, rc.top, rc.right - rc.left,
                  rc.bottom - rc.top, hMenu);
}

LRESULT CWindowWnd::Procedure(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // WM_NCDESTROY is the last message a window gets, so only it needs the steps below.
    if (uMsg != WM_NCDESTROY) return HandleMessage(uMsg, wParam, lParam);
    HWND hWnd = m_hWnd;
    const LRESULT result = HandleMessage(uMsg, wParam, lParam);
    // Cleared before OnFinalMessage, which may delete this object, so a later destructor does not
    // destroy the window a second time.
    m_hWnd = nullptr;
    OnFinalMessage(hWnd);  // may delete this object
    return result;
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
    ::ShowWindow(m_hWnd, bShow ? (bTakeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

UINT CWindowWnd::ShowModal() {
    // Holding the shared pointer keeps the native window, its owner and its close code readable
    // after this object may have been deleted by OnFinalMessage.
    std::shared_ptr<CNativeWindow> window = CNativeWindow::Find(m_hWnd);
    if (!window) return 0;
    HWND owner = window->Owner();
    ShowWindow(true, true);
    if (owner != nullptr) ::EnableWindow(owner, FALSE);
    MSG msg;
    // The loop dispatches messages for all windows, not only this one, until this window is
    // destroyed.
    while (!window->IsDestroyed()) {
        if (!::GetMessageW(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));  // the enclosing loop ends too
            break;
        }
        ::DispatchMessageW(&msg);
    }
    // The owner is re-enabled and activated only if it still exists.
    if (owner != nullptr && ::IsWindow(owner)) {
        ::EnableWindow(owner, TRUE);
        ::SetActiveWindow(owner);
    }
    return window->m_nCloseCode;
}

void CWindowWnd::Close(UINT nRet) {
    auto window = CNativeWindow::Find(m_hWnd);
    if (!window) return;
    // Stored before posting, so that ShowModal returns this code even when the WM_CLOSE handling
    // passes the message on to default closing.
    window->m_nCloseCode = nRet;
    ::PostMessageW(m_hWnd, WM_CLOSE, static_cast<WPARAM>(nRet), 0);
}

void CWindowWnd::CenterWindow() {
    RECT rc;
    if (!::GetWindowRect(m_hWnd, &rc)) return;
    RECT area;
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    // With no owner, the window is centred in the work area of the nearest monitor; for example, a
    // work area from 0 to 1920 and a window 800 wide give x = 560.
    if (owner == nullptr || !::GetWindowRect(owner, &area)) {
        MONITORINFO info;
        ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &info);
        area = info.rcWork;
    }
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    const int x = area.left + (area.right - area.left - w) / 2;
    const int y = area.top + (area.bottom - area.top - h) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT nRes) {
    auto window = CNativeWindow::Find(m_hWnd);
    if (!window) return;
    // The file name is made from the resource path; for example, nRes 3 gives "icon3.png" in that
    // folder, converted to UTF-8.
    window->SetIcon(
        toolkit::ToUtf8(CPaintManagerUI::GetResourcePath() + L"icon" + std::to_wstring(nRes) + L".png"));
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

}  // namespace DuiLib
