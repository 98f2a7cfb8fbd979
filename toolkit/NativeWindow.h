#pragma once
// The object behind an HWND: style, position, visibility, minimised and maximised state, owner,
// region, back buffer and the backend's window, and the procedure that handles its messages
// (CWindowWnd's). Handles are numbers that are never reused, looked up in a registry, so a
// stale handle finds nothing instead of a new window. UI thread only, except Exists.
//
// The bottom of the window layer: it knows its backend window and nothing of focus, timers or
// the queue. What involves those (activation, destruction) is composed above it, in WinApi.cpp;
// the input router and the message queue use windows, never the other way round.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/Backend.h"
#include "toolkit/GdiBitmap.h"
#include "toolkit/GdiRegion.h"

class CNativeWindow : public std::enable_shared_from_this<CNativeWindow> {
public:
    using WndProc = std::function<LRESULT(UINT, WPARAM, LPARAM)>;

    // Registers a hidden window with a native window of the backend (which must outlive it); no
    // message is sent yet (see Start). Null when the owner is not a window.
    static std::shared_ptr<CNativeWindow> Make(IBackend& backend, const std::wstring& strClass,
                                               UINT nClassStyle, const std::wstring& strTitle, DWORD dwStyle,
                                               DWORD dwExStyle, const RECT& rc, HWND hOwner);
    static std::shared_ptr<CNativeWindow> Find(HWND hWnd);
    static bool Exists(HWND hWnd);  // any thread
    // Every window, oldest first.
    static std::vector<std::shared_ptr<CNativeWindow>> All();

    // Sets the procedure, then sends WM_CREATE, WM_SIZE and WM_MOVE. False when WM_CREATE answers
    // -1 (the caller destroys the window) or a handler destroyed it. Showing a window made with
    // WS_VISIBLE is the caller's (Style keeps no WS_VISIBLE until the window is shown).
    bool Start(WndProc fnProc);
    // Calls the procedure and returns its answer; keeps the window alive during the call. 0
    // without a procedure, and once WM_NCDESTROY was sent: as on Windows, a destroyed window's
    // procedure is never called again, even by a caller that still holds the window (a nested
    // message loop may have ended the window, and its owner object with it, meanwhile).
    LRESULT Send(UINT uMsg, WPARAM wParam, LPARAM lParam);

    // Destruction in the order Windows keeps, the steps in between being the caller's (owned
    // windows, hiding, focus, WM_DESTROY, timers): BeginDestroy marks the window (IsDestroyed),
    // false when it was marked already; EndDestroy sends WM_NCDESTROY, closes the native window
    // and drops the handle, which then finds nothing.
    bool BeginDestroy();
    void EndDestroy();

    HWND Handle() const { return m_hWnd; }
    const std::wstring& ClassName() const { return m_strClass; }
    const std::wstring& Title() const { return m_strTitle; }
    void SetTitle(const std::wstring& strTitle);
    UINT ClassStyle() const { return m_nClassStyle; }
    HWND Owner() const { return m_hOwner; }
    bool IsDestroyed() const { return m_bDestroyed; }

    DWORD Style() const;  // with WS_VISIBLE, WS_MINIMIZE, WS_MAXIMIZE from the state
    void SetStyle(DWORD dwStyle);
    DWORD ExStyle() const { return m_dwExStyle; }
    void SetExStyle(DWORD dwExStyle) { m_dwExStyle = dwExStyle; }

    const RECT& WindowRect() const { return m_rcWindow; }
    int Width() const { return m_rcWindow.right - m_rcWindow.left; }
    int Height() const { return m_rcWindow.bottom - m_rcWindow.top; }
    // Moves and sizes; sends WM_MOVE and WM_SIZE for what changed. bFromDisplay: the display
    // already moved the native window.
    void SetRect(const RECT& rc, bool bFromDisplay = false);

    bool IsVisible() const { return m_bVisible; }
    bool IsMinimized() const { return m_bMinimized; }
    bool IsMaximized() const { return m_bMaximized; }
    bool IsEnabled() const { return m_bEnabled; }
    // Shows, hides, minimises, maximises (to the backend's screen, as WM_GETMINMAXINFO allows) or
    // restores; returns whether it was visible. Gives no focus: that is the caller's.
    bool Show(int nCmdShow);
    bool Enable(bool bEnable);  // returns whether it was disabled

    void SetRegion(const CGdiRegion* pRegion);
    const std::optional<CGdiRegion>& Region() const { return m_region; }
    void SetIcon(const std::string& strPngPath);
    // The backend's window; null while none exists (headless windows have one too).
    IBackendWindow* BackendWindow() const { return m_pNative.get(); }

    // Painting: the flag that makes the queue send WM_PAINT.
    void Invalidate() { m_bInvalid = true; }
    bool IsInvalid() const { return m_bInvalid; }
    void Validate() { m_bInvalid = false; }
    // Sends WM_PAINT now when the window is visible and not minimised.
    void PaintNow();
    // The region in screen pixels (the window's own is in layout pixels, see UiScale.h).
    std::unique_ptr<CGdiRegion> ScreenRegion() const;
    // The client area's pixels, as big as the window on the screen (made or remade on demand).
    CGdiBitmap& BackBuffer();
    // Shows the back buffer on the display.
    void Present();
    // The picture shown: the back buffer with the window's smooth outline (WindowShape.h) when
    // it has a region, else the back buffer itself. Made anew at each call.
    CGdiBitmap& Shaped();
    // The picture shown, as a PNG file.
    bool WritePng(const std::string& strPath);

    // Close code of CWindowWnd::Close, read by the modal loop.
    UINT m_nCloseCode = 0;

private:
    CNativeWindow() = default;
    void SendSize();
    void ApplyShape();

    HWND m_hWnd = nullptr;
    std::wstring m_strClass;
    std::wstring m_strTitle;
    UINT m_nClassStyle = 0;
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    HWND m_hOwner = nullptr;
    RECT m_rcWindow;
    RECT m_rcRestore;
    bool m_bVisible = false;
    bool m_bMinimized = false;
    bool m_bMaximized = false;
    bool m_bEnabled = true;
    bool m_bInvalid = false;
    bool m_bDestroyed = false;
    bool m_bFinal = false;  // WM_NCDESTROY was sent: the procedure is not called again
    IBackend* m_pBackend = nullptr;
    std::optional<CGdiRegion> m_region;
    std::unique_ptr<CGdiBitmap> m_pBackBuffer;
    std::unique_ptr<CGdiBitmap> m_pShaped;  // the back buffer with the outline applied
    std::unique_ptr<IBackendWindow> m_pNative;
    WndProc m_fnProc;
};
