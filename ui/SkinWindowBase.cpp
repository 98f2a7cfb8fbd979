/*
 * Provides the behaviour the skinned windows share, all through the paint manager the object
 * references. LoadSkin removes the system frame and builds the layout into the paint manager. The
 * paint manager then receives notifications. TranslateControls rewrites listed texts from their
 * user-data keys, all tooltips and the window title. The remaining helpers give the frameless
 * window a drag zone, rounded corners, synchronised maximise/restore buttons and a maximised size
 * limited to the work area. HandleTopLevelMessage routes a top-level window's messages to them.
 * LoadSkin must run before the others find anything, since they look controls up in the built
 * layout.
 */
#include "ui/SkinWindowBase.h"

#include <algorithm>

#include "i18n/LanguageManager.h"
#include "ui/BaseImpi.h"

using namespace DuiLib;

namespace {

// WS_BORDER and WS_DLGFRAME cleared: the skin draws the whole window.
constexpr DWORD kNoFrameMask = 0xFF3FFFFF;

}  // namespace

const std::vector<std::wstring>& CSkinWindowBase::TopLevelNoDragTypes() {
    // Text controls also stay clickable in top-level windows; the dialog set lacks them, so dialog
    // text drags the window.
    static const std::vector<std::wstring> types{L"ButtonUI",   L"OptionUI", L"TextUI",
                                                 L"CheckBoxUI", L"ComboUI",  L"EditUI"};
    return types;
}

const std::vector<std::wstring>& CSkinWindowBase::DialogNoDragTypes() {
    static const std::vector<std::wstring> types{L"ButtonUI", L"OptionUI", L"CheckBoxUI", L"ComboUI",
                                                 L"EditUI"};
    return types;
}

void CSkinWindowBase::AddTranslatedControl(const std::wstring& name) {
    m_vecTranslated.push_back(name);
}

void CSkinWindowBase::TranslateControls() {
    CLanguageManager* languages = CLanguageManager::Instance();
    for (const std::wstring& name : m_vecTranslated) {
        CControlUI* control = m_rPaintManager.FindControl(name.c_str());
        if (control == nullptr) continue;
        // The key stays in the user data, so calling this again after a language change translates
        // from the key, not from the previous translation.
        control->SetText(languages->TranslateW(control->GetUserData()).c_str());
    }
    if (CControlUI* root = m_rPaintManager.GetRoot()) {
        root->FindControl(
            [this, languages](CControlUI* control) {
                const std::wstring& tip = control->GetToolTip();
                if (tip.empty()) return false;
                // The map keeps each control's tooltip key. A tooltip equal to the text last shown
                // is one this code translated, so its key is reused. A new or changed tooltip is
                // taken as a new key.
                auto it = m_mapToolTips.find(control);
                if (it == m_mapToolTips.end() || it->second.strShown != tip)
                    it = m_mapToolTips.insert_or_assign(control, CToolTipKey{tip, L""}).first;
                it->second.strShown = languages->TranslateW(it->second.strKey);
                control->SetToolTip(it->second.strShown.c_str());
                // Returning false keeps the search going, so UIFIND_ALL walks the whole tree.
                return false;  // every control is visited
            },
            nullptr, UIFIND_ALL);
    }
    // Only when a title key was set and the window exists; otherwise the title is left as created.
    if (!m_strTitleKey.empty() && m_rPaintManager.GetPaintWindow() != nullptr)
        ::SetWindowTextW(m_rPaintManager.GetPaintWindow(), languages->TranslateW(m_strTitleKey).c_str());
}

CControlUI* CSkinWindowBase::LoadSkin(CWindowWnd& window, INotifyUI& notifier, const std::wstring& layoutFile,
                                      IDialogBuilderCallback* callback) {
    HWND hWnd = window.GetHWND();
    const DWORD style = static_cast<DWORD>(::GetWindowLongW(hWnd, GWL_STYLE));
    ::SetWindowLongW(hWnd, GWL_STYLE,
                     static_cast<LONG>((style & kNoFrameMask) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    m_rPaintManager.Init(hWnd);
    CDialogBuilder builder;
    CControlUI* root = builder.Create(layoutFile.c_str(), nullptr, callback, &m_rPaintManager);
    // A layout that fails to build returns null; the notifier and icon are still set.
    if (root != nullptr) m_rPaintManager.AttachDialog(root);
    m_rPaintManager.AddNotifier(&notifier);
    window.SetIcon(kSkinIconId);
    return root;
}

LRESULT CSkinWindowBase::CaptionHitTest(HWND hWnd, LPARAM lParam, const std::vector<std::wstring>& excluded) {
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(hWnd, &pt);
    RECT client;
    ::GetClientRect(hWnd, &client);
    // Caption left and right are insets from the client edges, top is the zone's top. Example:
    // insets 10 in a 650-wide client drag for 10 < x < 640.
    const RECT caption = m_rPaintManager.GetCaptionRect();
    // The caption's bottom is not used: the drag zone reaches the bottom of the window.
    const bool inZone = pt.x > client.left + caption.left && pt.x < client.right - caption.right &&
                        pt.y > caption.top && pt.y < client.bottom;
    if (!inZone) return HTCLIENT;
    CControlUI* control = m_rPaintManager.FindControl(pt);
    if (control == nullptr) return HTCLIENT;
    const std::wstring type = control->GetClass();
    // Listed classes keep HTCLIENT so they receive the click; any other control reports HTCAPTION
    // and the system drags the window.
    return std::find(excluded.begin(), excluded.end(), type) != excluded.end() ? HTCLIENT : HTCAPTION;
}

void CSkinWindowBase::ApplyRoundRegion(HWND hWnd) {
    const SIZE corner = m_rPaintManager.GetRoundCorner();
    // A minimised window keeps its region; zero corners mean no rounding.
    if (::IsIconic(hWnd) || (corner.cx == 0 && corner.cy == 0)) return;
    RECT rc;
    if (!::GetWindowRect(hWnd, &rc)) return;
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    HRGN region = ::CreateRoundRectRgn(0, 0, width + 1, height + 1, corner.cx, corner.cy);
    ::SetWindowRgn(hWnd, region, TRUE);
    ::DeleteObject(region);
}

LRESULT CSkinWindowBase::SyncMaxRestoreButtons(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    const bool wasZoomed = ::IsZoomed(hWnd) != FALSE;
    // The state before is compared with the state after the default handling, so only a real
    // change touches the buttons.
    const LRESULT lRes = ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    if (!::IsWindow(hWnd)) return lRes;  // closed: this object may be gone with its window
    const bool zoomed = ::IsZoomed(hWnd) != FALSE;
    if (zoomed == wasZoomed) return lRes;
    // maxbtn is shown only while not maximised and restorebtn only while maximised.
    if (CControlUI* max = m_rPaintManager.FindControl(L"maxbtn")) max->SetVisible(!zoomed);
    if (CControlUI* restore = m_rPaintManager.FindControl(L"restorebtn")) restore->SetVisible(zoomed);
    return lRes;
}

void CSkinWindowBase::LimitToWorkArea(HWND hWnd, LPARAM lParam) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    if (info == nullptr) return;
    HMONITOR monitor = ::MonitorFromWindow(hWnd, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO mi;
    if (!::GetMonitorInfoW(monitor, &mi)) return;
    RECT work = mi.rcWork;
    // MINMAXINFO positions are relative to the monitor, so the work area is shifted by the
    // monitor's origin. Example: a 1920 × 1080 monitor at 0,0 with a 40 px top panel gives
    // position (0,40) and size 1920 × 1040.
    work.left -= mi.rcMonitor.left;
    work.right -= mi.rcMonitor.left;
    work.top -= mi.rcMonitor.top;
    work.bottom -= mi.rcMonitor.top;
    info->ptMaxPosition = POINT{work.left, work.top};
    // The work area's size, so that a work area that does not start at the monitor's corner
    // (a panel on the left or at the top) still holds the whole maximised window.
    info->ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
}

bool CSkinWindowBase::HandleTopLevelMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                            LRESULT& lRes) {
    // True means the message is finished and lRes is its result. False lets the caller go on with
    // its own handling, also after the size and min-max adjustments here.
    lRes = 0;
    switch (uMsg) {
        case WM_SIZE:
            ApplyRoundRegion(hWnd);
            return false;
        case WM_GETMINMAXINFO:
            LimitToWorkArea(hWnd, lParam);
            return false;
        case WM_NCHITTEST:
            lRes = CaptionHitTest(hWnd, lParam, TopLevelNoDragTypes());
            return true;
        case WM_NCLBUTTONDBLCLK:
            // Swallowed, so a double click on the drag zone does not maximise.
            return true;
        case WM_SYSCOMMAND:
            lRes = SyncMaxRestoreButtons(hWnd, uMsg, wParam, lParam);
            return true;
        default:
            return false;
    }
}
