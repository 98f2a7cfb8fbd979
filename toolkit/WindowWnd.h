#pragma once
// A window object: derive from it, name the window class, and handle messages in HandleMessage
// (what it does not handle goes on to CWindowWnd::HandleMessage, which is DefWindowProcW).
// OnFinalMessage is called after the window's last message (WM_NCDESTROY); an object that owns
// itself may delete itself there. UI thread only, except PostMessage.
#include "toolkit/WinApi.h"

namespace DuiLib {

class CWindowWnd {
public:
    CWindowWnd() = default;
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }  // NOLINT: used like the Windows handle

    // Makes the window (hidden unless the style has WS_VISIBLE), sending WM_CREATE and WM_SIZE on
    // the way. hwndParent becomes the owner of a popup. The handle, or null when the parent is
    // no window, the window exists already, or WM_CREATE answered -1.
    HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y, int cx,
                int cy, HMENU hMenu = nullptr);
    HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc,
                HMENU hMenu = nullptr);

    void ShowWindow(bool bShow = true, bool bTakeFocus = true);
    // Shows the window and runs a message loop until it is destroyed, with its owner disabled
    // meanwhile (input to the owner is dropped). Returns the code given to Close. A quit message
    // ends the loop early and is passed on to the enclosing loop.
    UINT ShowModal();
    // Posts WM_CLOSE; nRet becomes ShowModal's answer.
    virtual void Close(UINT nRet = IDOK);
    // Centres the window over its owner, or on the work area when it has none.
    void CenterWindow();
    // The window icon: the picture "icon<nRes>.png" in the resource path, when it exists.
    void SetIcon(UINT nRes);

    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Any thread.
    LRESULT PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);

    virtual LPCTSTR GetWindowClassName() const = 0;
    virtual LPCTSTR GetSuperClassName() const { return nullptr; }
    virtual UINT GetClassStyle() const { return 0; }
    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual void OnFinalMessage(HWND hWnd);

protected:
    HWND m_hWnd = nullptr;

private:
    LRESULT Procedure(UINT uMsg, WPARAM wParam, LPARAM lParam);
};

}  // namespace DuiLib
