/*
 * Builds the dialog that tells the user to open an address, a folder or the program by hand. It
 * has CMessageDialog's form with its own look. On creation the message control "Tipstext" gets the
 * target's message key and is translated again. The read-only "OpenTarget" field gets the text,
 * with the whole text selected and focused. TellToOpenManually runs the dialog and then restores
 * the installer state's result code, which the run had reset and the buttons had overwritten.
 */
#include "ui/ManualOpenDialog.h"

#include "state/InstallPublic.h"
#include "ui/WindowTitles.h"

using namespace DuiLib;

CManualOpenDialog::CManualOpenDialog(Target target, std::wstring text)
    : CMessageDialog(
          CLook{L"ManualOpenDialog", L"ManualOpenUI.xml", L"file='Sigh.png'", false, kManualOpenTitleKey}),
      m_target(target),
      m_strText(std::move(text)) {}

// The English sentence doubles as the catalogue key: TranslateControls passes a control's user
// data to the language manager.
const wchar_t* CManualOpenDialog::MessageKey(Target target) {
    switch (target) {
        case Target::Address:
            return L"Your browser could not be opened from here. Copy this address into it:";
        case Target::Folder:
            return L"This folder could not be opened from here. Open it yourself:";
        case Target::Program:
            return L"Vantorel Movelo could not be started from here. Start it from your programs menu, or "
                   L"from "
                   L"this place:";
    }
    // Reached only for a value outside the three enumerators, giving an empty key.
    return L"";
}

LRESULT CManualOpenDialog::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    // The explanation's key depends on the target, so it is set before the texts are translated.
    const LRESULT result = CMessageDialog::OnCreate(uMsg, wParam, lParam, bHandled);
    if (CControlUI* message = m_PaintManager.FindControl(L"Tipstext")) {
        // The base OnCreate already translated the layout's own key; translating again shows the
        // target's message instead.
        message->SetUserData(MessageKey(m_target));
        TranslateControls();
    }
    if (auto* field = static_cast<CEditUI*>(m_PaintManager.FindControl(L"OpenTarget"))) {
        field->SetText(m_strText.c_str());
        field->SetReadOnly(true);
        // Selecting the full length puts the whole text in the selection, so one copy takes all of
        // it.
        field->SetSel(0, static_cast<int>(m_strText.size()));  // ready to copy
        field->SetFocus();
    }
    return result;
}

void TellToOpenManually(HWND hParent, CManualOpenDialog::Target target, const std::wstring& text) {
    // The dialog answers through the result code; the window under it keeps its own.
    CInstallPublic* state = CInstallPublic::Instance();
    // Saved before the run, since RunOver and RunCentred set the code to 0 and any answer button
    // writes 1 or 2 into it.
    const int result = state->GetResult();
    CManualOpenDialog dialog(target, text);
    // Only a real parent has a rectangle to centre over; without one RunOver would leave the
    // dialog at 0,0.
    if (hParent != nullptr)
        dialog.RunOver(hParent, kManualOpenTitleKey);
    else
        dialog.RunCentred(kManualOpenTitleKey);
    state->SetResult(result);
}
