#pragma once
// The installer's own folder dialog, for desktops without a folder chooser of their own: a
// skinned modal folder browser ("FolderUI.xml") over CFolderBrowser.
//
//   "folderedit"    the current folder; a path typed there and Enter goes to it when it is a
//                   folder (else a message says so and the text stays for correcting)
//   "folderlist"    the current folder's sub-folders; a double click or Enter goes into one
//   "upbtn"         to the parent folder (disabled at the root)
//   "Newfolderbtn"  shows or hides the row asking a new folder's name ("newfolderedit");
//                   "Createbtn" or Enter there makes it and goes into it
//   "foldermsg"     what went wrong, translated (unreadable folder, no such folder, a refused
//                   name, a folder that could not be made); empty otherwise
//   "Okbtn"         answers the current folder (a path typed but not yet gone to is gone to
//                   first; when it is no folder the dialog stays)
//   "Cancelbtn", "closebtn" and any other close answer nothing.
//
// The object outlives its window. UI thread only.
#include <string>

#include "toolkit/UIlib.h"
#include "ui/BaseImpi.h"
#include "ui/FolderBrowser.h"

class CFolderDialog : public DuiLib::WindowImplBase, public CBaseImpiEx {
public:
    static constexpr const wchar_t* kClassName = L"CFolderDialog";
    static constexpr const wchar_t* kLayout = L"FolderUI.xml";

    CFolderDialog();

    // Shows the dialog over hOwner (centred on it, or on the work area without owner) with the
    // title as its heading (the desktop shows the translated folder-dialog title), starting at
    // startFolder (see CFolderBrowser::Start; home is the profile folder), modally. True with the
    // folder the user accepted; false when the dialog was cancelled, closed, or could not be made.
    bool Run(HWND hOwner, const std::wstring& title, const std::wstring& startFolder, std::wstring& folder);

    LPCTSTR GetWindowClassName() const override { return kClassName; }
    std::wstring GetSkinFile() override { return kLayout; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void Notify(DuiLib::TNotifyUI& msg) override;
    void InitWindow() override;
    // Makes the layout's "List".
    DuiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override;

private:
    // Shows the browser's folder and list after a move, and the status's message. With
    // bKeepField the path field keeps what the user typed (the move did not happen).
    void Show(CFolderBrowser::EStatus status, bool bKeepField = false);
    void ShowMessage(CFolderBrowser::EStatus status);
    void ToggleNewFolderRow();
    void MakeFolder();
    void GoToTyped();
    void Accept();
    std::wstring FieldText(const wchar_t* name) const;

    CFolderBrowser m_browser;
    std::wstring m_strTitle;
    std::wstring m_strStart;
    std::wstring m_strFolder;
    bool m_bAccepted = false;
};
