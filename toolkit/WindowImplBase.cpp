/*
 * Routes each window message through a fixed chain of stages. The switch, then
 * HandleCustomMessage, then the paint manager, then the default procedure of CWindowWnd each get a
 * chance, and the first stage that claims the message ends it. The On* handlers that only watch a
 * message clear bHandled, so the message also reaches the later stages. OnCreate builds the skin
 * and ties the paint manager to this window, and the other handlers depend on the controls it
 * creates, such as the caption rect and the named buttons.
 */
#include "toolkit/WindowImplBase.h"

#include "toolkit/DialogBuilder.h"

namespace DuiLib {

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT lRes = 0;
    // Starts TRUE, so a handler that leaves it alone (OnCreate, OnNcHitTest, OnSysCommand) ends
    // the message at this stage; OnClose, OnDestroy, OnSize and OnGetMinMaxInfo set it FALSE so
    // that the message goes on.
    BOOL bHandled = TRUE;
    switch (uMsg) {
        case WM_CREATE:
            lRes = OnCreate(uMsg, wParam, lParam, bHandled);
            break;
        case WM_CLOSE:
            lRes = OnClose(uMsg, wParam, lParam, bHandled);
            break;
        case WM_DESTROY:
            lRes = OnDestroy(uMsg, wParam, lParam, bHandled);
            break;
        case WM_NCHITTEST:
            lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled);
            break;
        case WM_SIZE:
            lRes = OnSize(uMsg, wParam, lParam, bHandled);
            break;
        case WM_GETMINMAXINFO:
            lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled);
            break;
        case WM_SYSCOMMAND:
            lRes = OnSysCommand(uMsg, wParam, lParam, bHandled);
            break;
        default:
            bHandled = FALSE;
            break;
    }
    if (bHandled) return lRes;
    bHandled = FALSE;
    lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    if (bHandled) return lRes;
    // The paint manager sees only messages that neither earlier stage claimed; when it returns
    // true, lRes holds its answer.
    if (m_PaintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void WindowImplBase::OnFinalMessage(HWND) {}

void WindowImplBase::Notify(TNotifyUI& msg) {
    // Notification types other than "click" are ignored.
    if (msg.sType == L"click") OnClick(msg);
}

void WindowImplBase::OnClick(TNotifyUI& msg) {
    if (msg.pSender == nullptr) return;
    const std::wstring& name = msg.pSender->GetName();
    // Names are matched exactly; a control with any other name does nothing here.
    if (name == L"closebtn") {
        // Close posts WM_CLOSE, so the window closes after this notification returns, not during
        // it.
        Close();
    } else if (name == L"minbtn") {
        // Sent as WM_SYSCOMMAND rather than acted on directly, so that OnSysCommand runs and swaps
        // the max and restore buttons.
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == L"maxbtn") {
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else if (name == L"restorebtn") {
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    }
}

CControlUI* WindowImplBase::CreateControl(LPCTSTR) {
    return nullptr;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
    LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    // Removes the native caption and border so that the skin draws its own frame. The clip flags
    // keep this window's painting off its child and sibling windows.
    style = static_cast<LONG>((static_cast<DWORD>(style) & ~WS_CAPTION) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    ::SetWindowLongW(m_hWnd, GWL_STYLE, style);
    // Must come before builder.Create, which receives the paint manager and builds the controls
    // into it.
    m_PaintManager.Init(m_hWnd);
    CDialogBuilder builder;
    const std::wstring skin = GetSkinFile();
    CControlUI* root = builder.Create(skin.c_str(), nullptr, this, &m_PaintManager);
    // A broken layout leaves an empty window rather than ending the program.
    if (root != nullptr) m_PaintManager.AttachDialog(root);
    // Registers this object so that Notify, and through it OnClick, receives the layout's
    // notifications. InitWindow runs after this, so it sees the attached layout and can find
    // controls by name.
    m_PaintManager.AddNotifier(this);
    InitWindow();
    return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL&) {
    // lParam holds screen coordinates, read with their sign, so the test also works on monitors
    // left of or above the primary one.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(m_hWnd, &pt);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const RECT& caption = m_PaintManager.GetCaptionRect();
    // The caption rect's left and right are insets from the client edges, while its top and bottom
    // are client y values. For example, with a client width of 800 and a caption rect of {0, 0, 0,
    // 32}, the drag area is x from 0 to 799 and y from 0 to 31.
    if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right && pt.y >= caption.top &&
        pt.y < caption.bottom) {
        CControlUI* control = m_PaintManager.FindControl(pt);
        // Buttons, edits and combos in the caption stay clickable. A point over no control also
        // gives HTCLIENT, so only other controls drag the window.
        if (control != nullptr && control->GetInterface(L"Button") == nullptr &&
            control->GetInterface(L"Edit") == nullptr && control->GetInterface(L"Combo") == nullptr) {
            return HTCAPTION;
        }
    }
    return HTCLIENT;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    const SIZE corner = m_PaintManager.GetRoundCorner();
    // A minimised window is skipped, and with a zero corner size the window region is left as it
    // is.
    if (!::IsIconic(m_hWnd) && (corner.cx != 0 || corner.cy != 0)) {
        RECT rc;
        ::GetWindowRect(m_hWnd, &rc);
        // Window-relative and one pixel larger each way; for example, a 400 by 300 window gets the
        // region (0, 0, 401, 301).
        rc = RECT{0, 0, rc.right - rc.left + 1, rc.bottom - rc.top + 1};
        HRGN region = ::CreateRoundRectRgn(rc.left, rc.top, rc.right, rc.bottom, corner.cx, corner.cy);
        ::SetWindowRgn(m_hWnd, region, TRUE);
        ::DeleteObject(region);
    }
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
    MONITORINFO info;
    ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &info);
    auto* minmax = reinterpret_cast<MINMAXINFO*>(lParam);
    // Relative to the monitor's corner; for example, a monitor at (1920, 0) with a 40-pixel bar
    // along its top gives (0, 40). With ptMaxSize set to the work-area size, a maximised window
    // does not cover that bar.
    minmax->ptMaxPosition =
        POINT{info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top};
    minmax->ptMaxSize = POINT{info.rcWork.right - info.rcWork.left, info.rcWork.bottom - info.rcWork.top};
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
    // Read before and after the default handling, because the default handling is what actually
    // minimises, maximises or restores the window.
    const bool wasZoomed = ::IsZoomed(m_hWnd) != FALSE;
    const LRESULT lRes = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    // The command (for example SC_CLOSE) may have destroyed the window, so the paint manager is
    // not touched after that.
    if (!::IsWindow(m_hWnd)) return lRes;
    const bool zoomed = ::IsZoomed(m_hWnd) != FALSE;
    if (wasZoomed != zoomed) {
        // Either button may be missing from the layout; a missing one is skipped.
        if (CControlUI* max = m_PaintManager.FindControl(L"maxbtn")) max->SetVisible(!zoomed);
        if (CControlUI* restore = m_PaintManager.FindControl(L"restorebtn")) restore->SetVisible(zoomed);
    }
    return lRes;
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

}  // namespace DuiLib
