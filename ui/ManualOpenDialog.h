#pragma once
// Said when the installer could not open a web address or a folder, or start the product, for
// the person at the desktop (an elevated installer opens nothing with its own rights): what to
// do instead, with the address, folder or program path in a read-only field ("OpenTarget") that
// can be selected and copied. "Quitbtn" (OK), Enter, Esc and the close button close it.
// UI thread only.
#include <string>

#include "ui/MessageDialog.h"

class CManualOpenDialog : public CMessageDialog {
public:
    enum class Target { Address, Folder, Program };

    CManualOpenDialog(Target target, std::wstring text);

    LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

    // The message key of the explanation for each kind of target.
    static const wchar_t* MessageKey(Target target);

private:
    Target m_target;
    std::wstring m_strText;
};

// Runs the dialog over hParent (centred when null); the installer state's result code is the same
// afterwards as before.
void TellToOpenManually(HWND hParent, CManualOpenDialog::Target target, const std::wstring& text);
