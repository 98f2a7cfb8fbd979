/*
 * Turns a window's raw messages into events for a tree of controls and paints that tree into the
 * window's back buffer. MessageHandler is the entry point: mouse messages go through FindControl
 * to the control under the point, or to an open overlay first; key messages go through the focus
 * order; WM_PAINT lays the tree out if NeedUpdate asked for it and paints it. The focus, hover,
 * capture and overlay pointers are shared by all these paths, so each is cleared or re-checked
 * whenever an event handler could change it. Process-wide values sit in one never-deleted settings
 * object, and each window registers its manager there by HWND.
 */
#include "toolkit/PaintManagerUI.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "toolkit/DeviceContext.h"
#include "toolkit/NativeWindow.h"
#include "toolkit/ProgramFolder.h"
#include "toolkit/RenderEngine.h"
#include "toolkit/TextRenderer.h"
#include "toolkit/UiScale.h"
#include "toolkit/Utf8.h"
#include "toolkit/WinApi.h"

namespace DuiLib {

namespace {

// The instance and resource path are guarded by the mutex; the window map is not locked and is
// only touched on the UI thread.
struct CProcessSettings {
    std::mutex mtx;
    HINSTANCE hInstance = nullptr;
    std::wstring strResourcePath;
    std::map<HWND, CPaintManagerUI*> mapManagers;  // UI thread only
};

CProcessSettings& Settings() {
    // Because the object is never deleted, a manager destroyed late in shutdown can still erase
    // itself from the map.
    static CProcessSettings* settings = new CProcessSettings();  // lives to the end of the process
    return *settings;
}

// Half-open test: the right and bottom edges are outside, so for {0,0,10,10} the point (10,5)
// misses.
bool Inside(const RECT& rc, POINT pt) {
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

// The GET_X/GET_Y macros sign-extend, so points left of or above the client area come out negative
// instead of large.
POINT PointOf(LPARAM lParam) {
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() = default;

// Each pointer is cleared before it is acted on, so anything that calls back into the manager
// during CloseOverlay or the tree's deletion finds no overlay and no root.
CPaintManagerUI::~CPaintManagerUI() {
    if (m_pOverlay != nullptr) {
        IOverlayUI* overlay = m_pOverlay;
        m_pOverlay = nullptr;
        overlay->CloseOverlay();
    }
    CControlUI* root = m_pRoot;
    m_pRoot = nullptr;
    delete root;
    if (m_hWndPaint != nullptr) Settings().mapManagers.erase(m_hWndPaint);
    // Members are destroyed in reverse declaration order, which would drop the fonts before the
    // device context; the explicit reset reverses that.
    m_pPaintDC.reset();  // before the fonts that may be selected into it
}

void CPaintManagerUI::SetInstance(HINSTANCE hInst) {
    std::lock_guard<std::mutex> lock(Settings().mtx);
    Settings().hInstance = hInst;
}

HINSTANCE CPaintManagerUI::GetInstance() {
    std::lock_guard<std::mutex> lock(Settings().mtx);
    return Settings().hInstance;
}

std::wstring CPaintManagerUI::GetInstancePath() {
    return toolkit::FromUtf8(toolkit::ProgramFolder());
}

void CPaintManagerUI::SetResourcePath(LPCTSTR pStrPath) {
    std::wstring path = pStrPath == nullptr ? L"" : pStrPath;
    if (!path.empty() && path.back() != L'/') path += L'/';
    std::lock_guard<std::mutex> lock(Settings().mtx);
    Settings().strResourcePath = path;
}

std::wstring CPaintManagerUI::GetResourcePath() {
    std::lock_guard<std::mutex> lock(Settings().mtx);
    return Settings().strResourcePath;
}

// GetMessageW returns zero on WM_QUIT, whose wParam carries the exit code.
int CPaintManagerUI::MessageLoop() {
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

CPaintManagerUI* CPaintManagerUI::FromWindow(HWND hWnd) {
    auto& managers = Settings().mapManagers;
    auto found = managers.find(hWnd);
    return found == managers.end() ? nullptr : found->second;
}

// Calling Init again moves the registration from the old window to the new one. The device context
// does not keep a bitmap: it looks up the window's back buffer on each use and gets null once the
// window is gone.
void CPaintManagerUI::Init(HWND hWnd) {
    if (m_hWndPaint != nullptr) Settings().mapManagers.erase(m_hWndPaint);
    m_hWndPaint = hWnd;
    m_pPaintDC = std::make_unique<CDeviceContext>([hWnd]() -> CGdiBitmap* {
        auto window = CNativeWindow::Find(hWnd);
        return window ? &window->BackBuffer() : nullptr;
    });
    if (hWnd != nullptr) Settings().mapManagers[hWnd] = this;
}

// The overlay is closed and the focus, hover and capture pointers are cleared before the old tree
// is deleted, so none of them can point into it. Passing the current root again keeps it. The
// posted message makes "windowinit" and the initial focus arrive after the caller's own set-up
// returns.
bool CPaintManagerUI::AttachDialog(CControlUI* pControl) {
    if (pControl == nullptr) return false;
    SetOverlay(nullptr);
    m_pFocus = m_pHover = m_pCapture = nullptr;
    if (m_pRoot != nullptr && m_pRoot != pControl) {
        CControlUI* old = m_pRoot;
        m_pRoot = nullptr;
        delete old;
    }
    m_pRoot = pControl;
    m_pRoot->SetManager(this, nullptr, true);
    m_bUpdateNeeded = true;
    UpdateLayout();
    Invalidate();
    if (m_hWndPaint != nullptr) ::PostMessageW(m_hWndPaint, kWindowInitMessage, 0, 0);
    return true;
}

void CPaintManagerUI::AddFont(int id, const std::wstring& strFamily, int nSize, bool bBold, bool bUnderline,
                              bool bItalic, bool bDefault) {
    std::wstring family = strFamily.empty() ? std::wstring(CTextRenderer::kDefaultFamily) : strFamily;
    // A second font with the same id replaces the first, which the map frees.
    m_mapFonts[id] = std::make_unique<CGdiFont>(family, nSize, bBold, bItalic, bUnderline);
    if (bDefault) m_nDefaultFont = id;
}

HFONT CPaintManagerUI::GetFont(int id) {
    auto found = m_mapFonts.find(id);
    if (found != m_mapFonts.end()) return found->second.get();
    return GetDefaultFont();
}

HFONT CPaintManagerUI::GetDefaultFont() {
    auto found = m_mapFonts.find(m_nDefaultFont);
    if (found != m_mapFonts.end()) return found->second.get();
    // Made once, on the first call that finds no default font, and reused afterwards.
    if (!m_pFallbackFont) {
        m_pFallbackFont = std::make_unique<CGdiFont>(CTextRenderer::kDefaultFamily,
                                                     CTextRenderer::kDefaultSize, false, false, false);
    }
    return m_pFallbackFont.get();
}

CControlUI* CPaintManagerUI::FindControl(LPCTSTR pstrName) const {
    if (m_pRoot == nullptr || pstrName == nullptr) return nullptr;
    const std::wstring name = pstrName;
    // UIFIND_ALL makes the search include hidden and disabled controls.
    return m_pRoot->FindControl([&](CControlUI* control) { return control->GetName() == name; }, nullptr,
                                UIFIND_ALL);
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) {
    if (m_pRoot == nullptr) return nullptr;
    // An open drop-down list lies above everything: its owner answers for the points it covers.
    if (m_pOverlay != nullptr && Inside(m_pOverlay->GetOverlayRect(), pt))
        return m_pOverlay->GetOverlayOwner();
    // The tree is laid out first so the hit test uses current positions; an open overlay is tested
    // before this and needs no layout.
    UpdateLayout();
    return m_pRoot->FindControl([](CControlUI*) { return true; }, &pt,
                                UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

// m_pFocus is set before any event is sent, so a kill-focus handler that calls SetFocus itself
// sees the new value, and the check that follows notices that its choice won.
void CPaintManagerUI::SetFocus(CControlUI* pControl) {
    if (pControl == m_pFocus) return;
    CControlUI* old = m_pFocus;
    m_pFocus = pControl;
    if (old != nullptr) {
        old->SetFocusedState(false);
        SendEvent(old, UIEVENT_KILLFOCUS);
        old->Invalidate();
    }
    if (m_pFocus != pControl || pControl == nullptr) return;  // moved on by the old control
    pControl->SetFocusedState(true);
    SendEvent(pControl, UIEVENT_SETFOCUS);
    pControl->Invalidate();
}

void CPaintManagerUI::LoseFocus(CControlUI* pControl) {
    if (pControl == nullptr || pControl != m_pFocus) return;
    SetFocus(nullptr);
    // The flag merges several losses before the message is handled into one restore.
    if (!m_bRestorePosted && m_hWndPaint != nullptr) {
        m_bRestorePosted = true;
        ::PostMessageW(m_hWndPaint, kRestoreFocusMessage, 0, 0);
    }
}

std::vector<CControlUI*> CPaintManagerUI::GetFocusOrder() const {
    std::vector<CControlUI*> order;
    if (m_pRoot == nullptr) return order;
    // The callback always returns false, so the search never stops early and walks the whole
    // visible, enabled tree in layout order.
    m_pRoot->FindControl(
        [&order](CControlUI* control) {
            if (control->IsTabStop()) order.push_back(control);
            return false;  // visit every control
        },
        nullptr, UIFIND_VISIBLE | UIFIND_ENABLED);
    // Stable sort: with tab indexes A=2, B=0, C=2 in layout order, the result is B, A, C.
    std::stable_sort(order.begin(), order.end(),
                     [](CControlUI* a, CControlUI* b) { return a->GetTabIndex() < b->GetTabIndex(); });
    return order;
}

bool CPaintManagerUI::MoveFocus(bool bForward) {
    const std::vector<CControlUI*> order = GetFocusOrder();
    if (order.empty()) return false;
    const auto current = std::find(order.begin(), order.end(), m_pFocus);
    const int count = static_cast<int>(order.size());
    int next = 0;
    if (current == order.end()) {
        next = bForward ? 0 : count - 1;
    } else {
        const int index = static_cast<int>(current - order.begin());
        // Adding count-1 steps back without a negative remainder: with 4 controls, backward from
        // index 0 gives (0+3)%4 = 3, and forward from 3 gives 4%4 = 0.
        next = (index + (bForward ? 1 : count - 1)) % count;
    }
    SetFocus(order[static_cast<std::size_t>(next)]);
    return true;
}

// Uses the same traversal and stable sort as the focus order, so among several marked controls the
// lowest tab index wins and ties go to the first in layout order.
CControlUI* CPaintManagerUI::FirstMarked(bool (CControlUI::*pfnMark)() const) const {
    if (m_pRoot == nullptr) return nullptr;
    std::vector<CControlUI*> marked;
    m_pRoot->FindControl(
        [&marked, pfnMark](CControlUI* control) {
            if ((control->*pfnMark)()) marked.push_back(control);
            return false;
        },
        nullptr, UIFIND_VISIBLE | UIFIND_ENABLED);
    if (marked.empty()) return nullptr;
    std::stable_sort(marked.begin(), marked.end(),
                     [](CControlUI* a, CControlUI* b) { return a->GetTabIndex() < b->GetTabIndex(); });
    return marked.front();
}

CControlUI* CPaintManagerUI::GetDefaultControl() const {
    return FirstMarked(&CControlUI::IsDefault);
}

CControlUI* CPaintManagerUI::GetCancelControl() const {
    return FirstMarked(&CControlUI::IsCancel);
}

void CPaintManagerUI::SetInitialFocus() {
    if (m_pFocus != nullptr || m_pRoot == nullptr) return;
    UpdateLayout();
    CControlUI* target = GetDefaultControl();
    // A default control that cannot take focus is passed over for the first control in the focus
    // order.
    if (target == nullptr || !target->IsFocusable()) {
        const std::vector<CControlUI*> order = GetFocusOrder();
        target = order.empty() ? nullptr : order.front();
    }
    if (target != nullptr) SetFocus(target);
}

bool CPaintManagerUI::KeyDown(TCHAR chKey) {
    // The high bit of GetKeyState means the key is down now.
    const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool windowKey = chKey == VK_TAB || chKey == VK_RETURN || chKey == VK_ESCAPE;
    // Keys other than Tab, Enter and Esc always go to the focused control; those three reach it
    // here only when it asks for them through WantsKey.
    if (m_pFocus != nullptr && (!windowKey || m_pFocus->WantsKey(chKey))) {
        SendEvent(m_pFocus, UIEVENT_KEYDOWN, POINT{}, 0, chKey);
        return true;
    }
    // Ctrl+Tab is not a focus move; it falls through to the focused control below.
    if (chKey == VK_TAB && !ctrl) {
        const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
        return MoveFocus(!shift);
    }
    CControlUI* target = nullptr;
    if (chKey == VK_RETURN) target = GetDefaultControl();
    if (chKey == VK_ESCAPE) target = GetCancelControl();
    // With no default or cancel control, Enter and Esc still reach the focused control as ordinary
    // keys; false is returned only when nothing has focus.
    if (target == nullptr) {
        if (m_pFocus == nullptr) return false;
        SendEvent(m_pFocus, UIEVENT_KEYDOWN, POINT{}, 0, chKey);
        return true;
    }
    target->Activate();  // may end this window
    return true;
}

// The pointer is replaced before the old overlay is told to close, so a CloseOverlay that calls
// back here sees the new state. Overlay capture is reset because it belonged to the old overlay.
void CPaintManagerUI::SetOverlay(IOverlayUI* pOverlay) {
    if (pOverlay == m_pOverlay) return;
    IOverlayUI* old = m_pOverlay;
    m_pOverlay = pOverlay;
    m_bOverlayCapture = false;
    if (old != nullptr) old->CloseOverlay();
    Invalidate();
}

// Only the manager's own pointers are cleared; the control itself is left to its owner.
void CPaintManagerUI::ReapObjects(CControlUI* pControl) {
    if (m_pFocus == pControl) m_pFocus = nullptr;
    if (m_pHover == pControl) m_pHover = nullptr;
    if (m_pCapture == pControl) m_pCapture = nullptr;
    if (m_pRoot == pControl) m_pRoot = nullptr;
}

bool CPaintManagerUI::AddNotifier(INotifyUI* pNotifier) {
    if (pNotifier == nullptr) return false;
    if (std::find(m_vecNotifiers.begin(), m_vecNotifiers.end(), pNotifier) != m_vecNotifiers.end())
        return false;
    m_vecNotifiers.push_back(pNotifier);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* pNotifier) {
    auto it = std::find(m_vecNotifiers.begin(), m_vecNotifiers.end(), pNotifier);
    if (it == m_vecNotifiers.end()) return false;
    m_vecNotifiers.erase(it);
    return true;
}

// One message is built and the same one is passed to every listener.
void CPaintManagerUI::SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam, LPARAM lParam) {
    TNotifyUI msg;
    msg.sType = pstrMessage == nullptr ? L"" : pstrMessage;
    msg.pSender = pControl;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // A listener may add or remove listeners while we go round: work on a copy, and skip any
    // that left meanwhile.
    const std::vector<INotifyUI*> notifiers = m_vecNotifiers;
    for (INotifyUI* notifier : notifiers) {
        if (std::find(m_vecNotifiers.begin(), m_vecNotifiers.end(), notifier) == m_vecNotifiers.end())
            continue;
        notifier->Notify(msg);
    }
}

void CPaintManagerUI::Invalidate() {
    // FALSE asks Windows not to erase the background, because Paint clears and redraws the whole
    // buffer itself.
    if (m_hWndPaint != nullptr) ::InvalidateRect(m_hWndPaint, nullptr, FALSE);
}

void CPaintManagerUI::Invalidate(const RECT&) {
    // Every paint draws the whole window, so any change invalidates all of it.
    Invalidate();
}

void CPaintManagerUI::NeedUpdate() {
    m_bUpdateNeeded = true;
    Invalidate();
}

void CPaintManagerUI::UpdateLayout() {
    if (!m_bUpdateNeeded || m_pRoot == nullptr || m_hWndPaint == nullptr) return;
    // The flag is cleared before the client rectangle is read, so a failed read leaves the layout
    // waiting until the next NeedUpdate.
    m_bUpdateNeeded = false;
    RECT client;
    if (!::GetClientRect(m_hWndPaint, &client)) return;
    m_pRoot->SetPos(client, false);
}

void CPaintManagerUI::Paint() {
    UpdateLayout();
    toolkit::ICanvas* canvas = m_pPaintDC ? m_pPaintDC->Canvas() : nullptr;
    if (canvas == nullptr) return;
    canvas->Clear();
    RECT client;
    ::GetClientRect(m_hWndPaint, &client);
    // The tree paints in layout pixels; the back buffer is in screen pixels.
    const double scale = toolkit::CurrentScale();
    canvas->Save();
    canvas->Scale(scale, scale);
    // Drawing order is the z-order: the tree first, then the focus ring, then the overlay on top
    // of both.
    if (m_pRoot != nullptr) m_pRoot->DoPaint(m_pPaintDC.get(), client);
    PaintFocusRing();
    if (m_pOverlay != nullptr) {
        if (m_pOverlay->GetOverlayOwner()->IsVisible()) {
            m_pOverlay->PaintOverlay(m_pPaintDC.get());
        } else {
            // An overlay whose owner has been hidden is closed instead of painted.
            SetOverlay(nullptr);
        }
    }
    // The scale is undone before the buffer is shown, leaving the canvas as it was found for the
    // next paint.
    canvas->Restore();
    if (auto window = CNativeWindow::Find(m_hWndPaint)) window->Present();
}

void CPaintManagerUI::PaintFocusRing() {
    if (m_pFocus == nullptr || !m_pFocus->IsVisible() || m_pFocus->HasOwnFocusCue()) return;
    const RECT& rc = m_pFocus->GetPos();
    // Controls with an empty rectangle get no ring.
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    // Around the control with a gap, so that it hides nothing of it and stands apart from a
    // control of the same colour.
    const int out = kFocusRingWidth + kFocusRingGap;
    // Example: a control at {10,10,50,30} with width 2 and gap 2 gives out = 4, so the ring is
    // {6,6,54,34} and the halo below is {5,5,55,35}.
    const RECT ring{rc.left - out, rc.top - out, rc.right + out, rc.bottom + out};
    CRenderEngine::DrawBorder(m_pPaintDC.get(), ring, kFocusRingWidth, m_dwFocusRingColor);
    // A light line around it keeps the ring visible on a dark picture as well as on white.
    const RECT halo{ring.left - 1, ring.top - 1, ring.right + 1, ring.bottom + 1};
    CRenderEngine::DrawBorder(m_pPaintDC.get(), halo, 1, kFocusRingHaloColor);
}

void CPaintManagerUI::SendEvent(CControlUI* pControl, int nType, POINT pt, WPARAM wParam, TCHAR chKey) {
    if (pControl == nullptr) return;
    TEventUI event;
    event.Type = nType;
    event.pSender = pControl;
    event.ptMouse = pt;
    event.wParam = wParam;
    event.chKey = chKey;
    // Shift and Ctrl are read when the event is sent, not taken from the message.
    WORD keys = 0;
    if (::GetKeyState(VK_SHIFT) & 0x8000) keys |= MK_SHIFT;
    if (::GetKeyState(VK_CONTROL) & 0x8000) keys |= MK_CONTROL;
    event.wKeyState = keys;
    pControl->DoEvent(event);
}

void CPaintManagerUI::MouseDown(POINT pt, bool bDouble, WPARAM) {
    if (m_pOverlay != nullptr) {
        if (Inside(m_pOverlay->GetOverlayRect(), pt)) {
            // Once the press lands in the overlay, later moves and the release go to it even if
            // the pointer leaves its rectangle.
            m_bOverlayCapture = true;
            TEventUI event;
            event.Type = UIEVENT_BUTTONDOWN;
            event.ptMouse = pt;
            m_pOverlay->DoOverlayEvent(event);
            return;
        }
        CControlUI* owner = m_pOverlay->GetOverlayOwner();
        SetOverlay(nullptr);
        // FindControl runs after the overlay is closed, so it finds the control really under the
        // point.
        if (FindControl(pt) == owner) return;  // the press that closes the list does not reopen it
    }
    CControlUI* control = FindControl(pt);
    if (control == nullptr || !control->IsEnabled()) return;
    // Capture is set before SetFocus, so a focus handler that removes the control clears it
    // through ReapObjects, and the check below notices. Clicking a control that cannot take focus
    // takes the focus away from the previous one.
    m_pCapture = control;
    SetFocus(control->IsFocusable() ? control : nullptr);
    if (m_pCapture != control) return;  // a focus handler removed it
    SendEvent(control, bDouble ? UIEVENT_DBLCLICK : UIEVENT_BUTTONDOWN, pt);
}

void CPaintManagerUI::MouseMove(POINT pt, WPARAM) {
    if (m_pOverlay != nullptr && (m_bOverlayCapture || Inside(m_pOverlay->GetOverlayRect(), pt))) {
        TEventUI event;
        event.Type = UIEVENT_MOUSEMOVE;
        event.ptMouse = pt;
        m_pOverlay->DoOverlayEvent(event);
        return;
    }
    CControlUI* control = FindControl(pt);
    if (control != m_pHover) {
        CControlUI* old = m_pHover;
        // Hover is updated before the leave event, and the enter event is sent only if no leave
        // handler changed the hover meanwhile.
        m_pHover = control;
        SendEvent(old, UIEVENT_MOUSELEAVE, pt);
        if (m_pHover == control) SendEvent(control, UIEVENT_MOUSEENTER, pt);
    }
    // While a button is held, moves go to the pressed control even when the pointer is over
    // another.
    CControlUI* target = m_pCapture != nullptr ? m_pCapture : m_pHover;
    SendEvent(target, UIEVENT_MOUSEMOVE, pt);
}

void CPaintManagerUI::MouseUp(POINT pt, WPARAM) {
    if (m_bOverlayCapture) {
        m_bOverlayCapture = false;
        if (m_pOverlay != nullptr) {
            TEventUI event;
            event.Type = UIEVENT_BUTTONUP;
            event.ptMouse = pt;
            m_pOverlay->DoOverlayEvent(event);
        }
        return;
    }
    CControlUI* control = m_pCapture;
    // Capture is cleared before the release is sent, so the handler sees no capture. The release
    // goes to the pressed control even if the pointer has left it; with no press, SendEvent
    // ignores the null.
    m_pCapture = nullptr;
    SendEvent(control, UIEVENT_BUTTONUP, pt);
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    lRes = 0;
    switch (uMsg) {
        case WM_PAINT:
            if (m_pRoot == nullptr) return false;
            Paint();
            return true;
        case WM_SIZE:
            // The overlay is closed because its rectangle no longer matches the new size.
            // Returning false lets the window handle the resize as well.
            SetOverlay(nullptr);
            NeedUpdate();
            UpdateLayout();
            return false;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (m_pRoot == nullptr) return false;
            MouseDown(PointOf(lParam), uMsg == WM_LBUTTONDBLCLK, wParam);
            return true;
        case WM_MOUSEMOVE:
            if (m_pRoot == nullptr) return false;
            MouseMove(PointOf(lParam), wParam);
            return true;
        case WM_LBUTTONUP:
            if (m_pRoot == nullptr) return false;
            MouseUp(PointOf(lParam), wParam);
            return true;
        case WM_MOUSELEAVE:
            if (m_pHover != nullptr) {
                CControlUI* old = m_pHover;
                m_pHover = nullptr;
                SendEvent(old, UIEVENT_MOUSELEAVE);
            }
            return true;
        case WM_MOUSEWHEEL: {
            // Wheel messages carry screen coordinates, so the point is converted to client
            // coordinates before the hit test.
            POINT pt = PointOf(lParam);
            ::ScreenToClient(m_hWndPaint, &pt);
            // One step per notch: a delta of 240 gives 2 and -120 gives -1, while a partial delta
            // under 120 truncates to 0. The signed value is carried in wParam through an LPARAM
            // cast.
            const int steps = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            if (m_pOverlay != nullptr) {
                TEventUI event;
                event.Type = UIEVENT_SCROLLWHEEL;
                event.ptMouse = pt;
                event.wParam = static_cast<WPARAM>(static_cast<LPARAM>(steps));
                m_pOverlay->DoOverlayEvent(event);
            } else {
                SendEvent(FindControl(pt), UIEVENT_SCROLLWHEEL, pt,
                          static_cast<WPARAM>(static_cast<LPARAM>(steps)));
            }
            return true;
        }
        case WM_KEYDOWN:
            if (m_pRoot == nullptr) return false;
            return KeyDown(static_cast<TCHAR>(wParam));
        case WM_CHAR:
            if (m_pFocus == nullptr) return false;
            SendEvent(m_pFocus, UIEVENT_CHAR, POINT{}, 0, static_cast<TCHAR>(wParam));
            return true;
        case WM_KILLFOCUS:
            // Losing the window's focus closes any open list; false lets the window go on handling
            // the message.
            SetOverlay(nullptr);
            return false;
        case kWindowInitMessage:
            if (m_pRoot != nullptr) SendNotify(m_pRoot, L"windowinit");
            // After the window's own set-up, which may have chosen a focus already.
            if (::IsWindow(m_hWndPaint)) SetInitialFocus();
            return true;
        case kRestoreFocusMessage:
            // The flag is reset first, so a loss of focus during the restore can post a new
            // message.
            m_bRestorePosted = false;
            SetInitialFocus();
            return true;
        default:
            return false;
    }
}

}  // namespace DuiLib
