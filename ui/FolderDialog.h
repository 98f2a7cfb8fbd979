#pragma once
// The installer's own folder dialog, for desktops without a folder chooser of their own: a
// skinned modal dialog ("FolderUI.xml") with the title, a field holding the folder (which the
// user edits or pastes) and two buttons, "Okbtn" (or Enter in the field) and "Cancelbtn" (or
// "closebtn"). Language-neutral pictures mark the two buttons.
// The object outlives its window. UI thread only.
#include <string>

#include "toolkit/UIlib.h"
#include "ui/BaseImpi.h"

class CFolderDialog : public DuiLib::WindowImplBase, public CBaseImpiEx {
public:
    static constexpr const wchar_t* kClassName = L"CFolderDialog";
    static constexpr const wchar_t* kLayout = L"FolderUI.xml";

    CFolderDialog();

    // Shows the dialog over hOwner (centred on it, or on the work area without owner) with the
    // title and the folder, modally. True with the field's text, blanks trimmed, when the user
    // accepted a non-empty text.
    bool Run(HWND hOwner, const std::wstring& title, const std::wstring& startFolder, std::wstring& folder);

    LPCTSTR GetWindowClassName() const override { return kClassName; }
    std::wstring GetSkinFile() override { return kLayout; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void Notify(DuiLib::TNotifyUI& msg) override;
    void InitWindow() override;

private:
    void Accept();

    std::wstring m_strTitle;
    std::wstring m_strFolder;
    bool m_bAccepted = false;
};
