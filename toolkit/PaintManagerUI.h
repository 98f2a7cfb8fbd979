#pragma once
// A window's paint manager: holds the window's control tree (deleting it with itself), its
// layout settings (caption, round corner, size, fonts by index), the keyboard focus and mouse
// tracking among the controls, the notification listeners, and paints the tree on WM_PAINT.
//
// MessageHandler takes the window's mouse, key, focus, size and paint messages and turns them
// into control events; it answers true when the message needs no further handling.
//
// Keyboard: the focus order is the layout order of the visible, enabled controls that take focus,
// sorted by their "tabindex" (equal numbers keep layout order; -1 leaves a control out). Tab and
// Shift+Tab move along it, round at the ends. Enter presses the window's default control and Esc
// its cancel control (the first visible, enabled one marked "default" or "cancel") unless the
// focused control takes the key itself (CControlUI::WantsKey). When the window opens, and when the
// focused control is hidden or disabled, the focus goes to the default control, else to the first
// in the order. The focused control is shown by a 2-pixel ring in the skin's focus colour (with a
// light line around it, for dark pictures), unless it shows focus by its own look.
// Process-wide settings (instance and resource paths) are static. UI thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/ControlUI.h"
#include "toolkit/NotifyUI.h"
#include "toolkit/OverlayUI.h"
#include "toolkit/WinDef.h"

namespace DuiLib {

class CPaintManagerUI {
public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // Process -------------------------------------------------------------------------
    static void SetInstance(HINSTANCE hInst);
    static HINSTANCE GetInstance();
    // The folder of the running program, with a trailing "/".
    static std::wstring GetInstancePath();
    // Where layout files and pictures are found; a trailing "/" is added when missing.
    static void SetResourcePath(LPCTSTR pStrPath);
    static std::wstring GetResourcePath();
    // Takes and dispatches messages until WM_QUIT; returns its exit code.
    static int MessageLoop();
    // The paint manager initialised with that window, or null (used by the test driver).
    static CPaintManagerUI* FromWindow(HWND hWnd);

    // Window ----------------------------------------------------------------------------
    void Init(HWND hWnd);
    HWND GetPaintWindow() const { return m_hWndPaint; }
    // The window's drawing context (draws into the window's back buffer), for measuring text
    // and making compatible memory contexts. Null before Init.
    HDC GetPaintDC() const { return m_pPaintDC.get(); }

    // Layout ------------------------------------------------------------------------------
    // Takes the tree (replacing and deleting any earlier one) and lays it out; "windowinit" is
    // sent from the message loop afterwards.
    bool AttachDialog(CControlUI* pControl);
    CControlUI* GetRoot() const { return m_pRoot; }
    RECT& GetCaptionRect() { return m_rcCaption; }
    void SetCaptionRect(const RECT& rc) { m_rcCaption = rc; }
    SIZE GetRoundCorner() const { return m_szRoundCorner; }
    void SetRoundCorner(int cx, int cy) { m_szRoundCorner = SIZE{cx, cy}; }
    SIZE GetInitSize() const { return m_szInitSize; }
    void SetInitSize(int cx, int cy) { m_szInitSize = SIZE{cx, cy}; }
    // Fonts by layout index; an unknown index gives the default font (never null).
    void AddFont(int id, const std::wstring& strFamily, int nSize, bool bBold, bool bUnderline, bool bItalic,
                 bool bDefault);
    HFONT GetFont(int id);
    HFONT GetDefaultFont();

    // Controls --------------------------------------------------------------------------
    // The control of that name (exact, case-sensitive), hidden or not; null when none.
    CControlUI* FindControl(LPCTSTR pstrName) const;
    // The topmost visible control at the client point (the owner of an open drop-down list
    // where the list lies); null outside the tree.
    CControlUI* FindControl(POINT pt);
    CControlUI* GetFocus() const { return m_pFocus; }
    void SetFocus(CControlUI* pControl);
    // The control that has the focus is being hidden or disabled: the focus leaves it now and goes
    // to the window's first choice once the change is over (a posted message).
    void LoseFocus(CControlUI* pControl);
    // The controls Tab visits now, in order.
    std::vector<CControlUI*> GetFocusOrder() const;
    // Tab (forward) or Shift+Tab; false when no control takes focus.
    bool MoveFocus(bool bForward);
    // The first visible, enabled control marked "default" / "cancel" in focus order; null when none.
    CControlUI* GetDefaultControl() const;
    CControlUI* GetCancelControl() const;
    // Focuses the default control, else the first in focus order, when nothing has the focus.
    void SetInitialFocus();
    DWORD GetFocusRingColor() const { return m_dwFocusRingColor; }
    void SetFocusRingColor(DWORD dwColor) { m_dwFocusRingColor = dwColor; }
    IOverlayUI* GetOverlay() const { return m_pOverlay; }
    // Opens an overlay (closing any other); null closes without choosing.
    void SetOverlay(IOverlayUI* pOverlay);
    // Forgets a control that is being deleted or leaves the window.
    void ReapObjects(CControlUI* pControl);

    // Notifications ---------------------------------------------------------------------
    bool AddNotifier(INotifyUI* pNotifier);
    bool RemoveNotifier(INotifyUI* pNotifier);
    void SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam = 0, LPARAM lParam = 0);

    // Painting --------------------------------------------------------------------------
    void Invalidate();
    void Invalidate(const RECT& rcItem);
    // Lays the tree out again before the next paint.
    void NeedUpdate();
    // Lays the tree out now when something asked for it.
    void UpdateLayout();
    // Paints the whole tree into the window's back buffer and shows it.
    void Paint();

    bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

    // The private message that delivers "windowinit".
    static constexpr UINT kWindowInitMessage = 0xC0DE;
    // The private message that gives the focus a new home after its control went away.
    static constexpr UINT kRestoreFocusMessage = 0xC0DF;
    // The ring's width, its distance from the control, and its colour when the skin names none.
    static constexpr int kFocusRingWidth = 2;
    static constexpr int kFocusRingGap = 2;
    static constexpr DWORD kDefaultFocusRingColor = 0xFF2563EB;
    static constexpr DWORD kFocusRingHaloColor = 0xFFFFFFFF;

private:
    void MouseDown(POINT pt, bool bDouble, WPARAM wKeys);
    void MouseMove(POINT pt, WPARAM wKeys);
    void MouseUp(POINT pt, WPARAM wKeys);
    void SendEvent(CControlUI* pControl, int nType, POINT pt = POINT{}, WPARAM wParam = 0, TCHAR chKey = 0);
    bool KeyDown(TCHAR chKey);
    // The first control in focus order (of every visible, enabled one) that matches.
    CControlUI* FirstMarked(bool (CControlUI::*pfnMark)() const) const;
    void PaintFocusRing();

    HWND m_hWndPaint = nullptr;
    std::unique_ptr<CDeviceContext> m_pPaintDC;
    CControlUI* m_pRoot = nullptr;
    bool m_bUpdateNeeded = false;
    RECT m_rcCaption;
    SIZE m_szRoundCorner;
    SIZE m_szInitSize;
    std::map<int, std::unique_ptr<CGdiFont>> m_mapFonts;
    int m_nDefaultFont = -1;
    std::unique_ptr<CGdiFont> m_pFallbackFont;
    std::vector<INotifyUI*> m_vecNotifiers;
    CControlUI* m_pFocus = nullptr;
    CControlUI* m_pHover = nullptr;
    CControlUI* m_pCapture = nullptr;  // took the button press
    IOverlayUI* m_pOverlay = nullptr;
    bool m_bOverlayCapture = false;  // the button press went to the overlay
    DWORD m_dwFocusRingColor = kDefaultFocusRingColor;
    bool m_bRestorePosted = false;
};

}  // namespace DuiLib
