#pragma once
// The download window's dialog for the framework installer's files-in-use question: programs
// that are open hold files the setup must replace. "Yesbtn" answers 'Y' (close them), "Nobtn"
// 'N' (leave them; the setup carries on and may need a restart), "Retrybtn" 'R' (the user closed
// them and the setup looks again). The close button, or closing the dialog any other way,
// answers 'N'. The answer stays in the dialog: the installer state's result code is not touched.
//
// Layout "FilesInUseUI.xml": the dialogs' form, with "TipstextTitle" showing the setup's name.
// UI thread only; the object outlives its window.
#include <string>

#include "toolkit/UIlib.h"
#include "ui/BaseImpi.h"

class CFilesInUseDialog : public DuiLib::WindowImplBase, public CBaseImpiEx {
public:
    static constexpr int kWidth = 454;
    static constexpr int kHeight = 242;

    CFilesInUseDialog();

    // Creates the dialog over hParent (centred on it, as the other dialogs), with the setup's
    // name as heading, runs it modally and returns the answer ('N' when it cannot be created).
    wchar_t Ask(HWND hParent, const std::wstring& setupName);

    LPCTSTR GetWindowClassName() const override { return L"FilesInUseDialog"; }
    std::wstring GetSkinFile() override { return L"FilesInUseUI.xml"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;
    void Notify(DuiLib::TNotifyUI& msg) override;
    LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

private:
    void Answer(wchar_t answer);

    std::wstring m_strSetupName;
    wchar_t m_chAnswer = L'N';
};
