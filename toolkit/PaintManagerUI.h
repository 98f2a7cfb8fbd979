#pragma once
// A window's paint manager: holds the window's control tree (deleting it with itself), its
// layout settings (caption, round corner, size, fonts by index), the keyboard focus and mouse
// tracking among the controls, the notification listeners, and paints the tree on WM_PAINT.
//
// MessageHandler takes the window's mouse, key, focus, size and paint messages and turns them
// into control events; it answers true when the message needs no further handling.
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

private:
    void MouseDown(POINT pt, bool bDouble, WPARAM wKeys);
    void MouseMove(POINT pt, WPARAM wKeys);
    void MouseUp(POINT pt, WPARAM wKeys);
    void SendEvent(CControlUI* pControl, int nType, POINT pt = POINT{}, WPARAM wParam = 0, TCHAR chKey = 0);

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
};

}  // namespace DuiLib
