#pragma once
// The base of skinned dialogs: owns a paint manager; on WM_CREATE builds the layout named by
// GetSkinFile (OnCreate); on WM_SIZE gives the window the layout's rounded corners (OnSize);
// lets the caption area drag the window (OnNcHitTest); keeps "maxbtn" and "restorebtn" in step
// with the maximised state (OnSysCommand); limits maximising to the work area
// (OnGetMinMaxInfo); and answers clicks on "minbtn", "maxbtn", "restorebtn" and "closebtn"
// (OnClick). Messages none of these take go to the paint manager and then to DefWindowProcW.
#include <string>

#include "toolkit/DialogBuilderCallback.h"
#include "toolkit/NotifyUI.h"
#include "toolkit/PaintManagerUI.h"
#include "toolkit/WindowWnd.h"

namespace DuiLib {

class WindowImplBase : public CWindowWnd, public INotifyUI, public IDialogBuilderCallback {
public:
    WindowImplBase() = default;
    ~WindowImplBase() override = default;

    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;
    // "click" goes to OnClick.
    void Notify(TNotifyUI& msg) override;
    virtual void OnClick(TNotifyUI& msg);
    // No own control types unless a dialog says otherwise.
    CControlUI* CreateControl(LPCTSTR pstrClass) override;

    // The layout file (in the resource path) that OnCreate builds.
    virtual std::wstring GetSkinFile() = 0;
    // Called at the end of OnCreate, once the layout is attached.
    virtual void InitWindow() {}

    // Each answers a message; setting bHandled to FALSE passes the message on.
    virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    // Messages of the dialog's own; bHandled starts FALSE.
    virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

protected:
    CPaintManagerUI m_PaintManager;
};

}  // namespace DuiLib
