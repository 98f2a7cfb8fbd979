#pragma once
// The common form of the installer's yes-or-no dialogs (CQuitDialog, CCloseDialog,
// CInstallCheckDialog): a skinned modal window with a title line, a heading, a message, a picture
// and two answer buttons. The answer is not returned through the modal loop: a click writes the
// installer state's result code before the dialog closes, and the opener reads it afterwards.
//
//   "Quitbtn"   → result 1, Close(1)
//   "Cancelbtn" → result 2, Close(2)
//   "closebtn"  → result 0, Close(8)
// The run functions set the result code to 0 before the dialog opens, so closing it any other way
// (Alt+F4, the window manager's close, WM_CLOSE) answers "no" / "stay", as the close button does.
//
// The object outlives its window: the window's end does not delete it (its opener owns it).
// UI thread only.
#include <string>

#include "toolkit/UIlib.h"
#include "ui/BaseImpi.h"

class CMessageDialog : public DuiLib::WindowImplBase, public CBaseImpiEx {
public:
    // The dialog size the openers place by; the layout may give another size.
    static constexpr int kWidth = 454;
    static constexpr int kHeight = 242;

    // What one dialog differs in: window class name, layout file, picture of "msg_img", and
    // whether the picture is set before the texts are translated.
    struct CLook {
        const wchar_t* pszClassName;
        const wchar_t* pszLayout;
        const wchar_t* pszPicture;
        bool bPictureFirst;
        const wchar_t* pszTitleKey;  // message key of the title the desktop shows
    };

    // Where a dialog of kWidth × kHeight goes over a parent window rectangle: centred, the
    // halves rounded toward zero (negative offsets over a parent smaller than the dialog).
    static POINT PlaceOver(const RECT& rcParent);

    // Sets the installer state's result code to 0, creates the dialog owned by hParent with the
    // title, places it over the parent, runs it modally and returns the result code afterwards:
    // 1 or 2 for the answer buttons, 0 for any other close, and 0 when no window could be made.
    int RunOver(HWND hParent, const wchar_t* pszTitle);
    // The same without owner: created at 650 × 520 (the layout's size replaces it) and centred on
    // the work area.
    int RunCentred(const wchar_t* pszTitle);

    LPCTSTR GetWindowClassName() const override { return m_look.pszClassName; }
    std::wstring GetSkinFile() override { return m_look.pszLayout; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;
    void Notify(DuiLib::TNotifyUI& msg) override;
    void OnClick(DuiLib::TNotifyUI& msg) override;
    LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

protected:
    explicit CMessageDialog(const CLook& look);

private:
    void SetPicture();
    void Answer(int nResult, UINT nCloseCode);

    CLook m_look;
};
