/*
 * Runs the files-in-use dialog modally. Ask stores the setup name and a default 'N', creates the
 * window, moves it over its parent, then blocks in ShowModal until the dialog closes. OnCreate
 * loads the skin, translates the registered controls and writes the setup name into the heading;
 * Notify maps the clicked button to a letter that Answer stores before closing. OnFinalMessage
 * does nothing, so the object outlives its window and Ask can read the answer after ShowModal
 * returns.
 */
#include "ui/FilesInUseDialog.h"

#include "ui/MessageDialog.h"
#include "ui/WindowTitles.h"

using namespace DuiLib;

CFilesInUseDialog::CFilesInUseDialog() : CBaseImpiEx(m_PaintManager) {
    AddTranslatedControl(L"TipTitle");
    AddTranslatedControl(L"Tipstext");
    AddTranslatedControl(L"Yesbtn");
    AddTranslatedControl(L"Nobtn");
    AddTranslatedControl(L"Retrybtn");
    SetTitleKey(kFilesInUseTitleKey);
}

wchar_t CFilesInUseDialog::Ask(HWND hParent, const std::wstring& setupName) {
    m_strSetupName = setupName;
    // Reset before each showing, so a dialog closed without a button (Alt+F4, say) answers 'N'
    // even on a second call.
    m_chAnswer = L'N';
    if (Create(hParent, L"FilesInUseDialog", kSkinnedWindowStyle, 0, 0, 0, kWidth, kHeight) == nullptr) {
        return L'N';
    }
    RECT rcParent;
    if (::GetWindowRect(hParent, &rcParent)) {
        // SWP_NOSIZE keeps the created size; only the position changes, and only when the parent's
        // rectangle could be read.
        const POINT pt = CMessageDialog::PlaceOver(rcParent);
        ::SetWindowPos(m_hWnd, nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowModal();
    return m_chAnswer;
}

LRESULT CFilesInUseDialog::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
        case WM_NCHITTEST:
            return CaptionHitTest(m_hWnd, lParam, DialogNoDragTypes());
        case WM_NCLBUTTONDBLCLK:
            // Swallowed so a double click on the caption does not maximise the dialog.
            return 0;
        case WM_SYSCOMMAND:
            return SyncMaxRestoreButtons(m_hWnd, uMsg, wParam, lParam);
        default:
            return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
    }
}

void CFilesInUseDialog::OnFinalMessage(HWND) {}

void CFilesInUseDialog::Notify(TNotifyUI& msg) {
    if (msg.sType == L"click" && msg.pSender != nullptr) {
        const std::wstring& name = msg.pSender->GetName();
        if (name == L"Yesbtn") {
            Answer(L'Y');
        } else if (name == L"Nobtn" || name == L"closebtn") {
            Answer(L'N');
        } else if (name == L"Retrybtn") {
            Answer(L'R');
        }
    }
    // The base class still sees every notification, including the clicks handled above.
    WindowImplBase::Notify(msg);
}

LRESULT CFilesInUseDialog::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
    LoadSkin(*this, *this, GetSkinFile());
    TranslateControls();
    if (CControlUI* heading = m_PaintManager.FindControl(L"TipstextTitle"))
        heading->SetText(m_strSetupName.c_str());
    if (CControlUI* picture = m_PaintManager.FindControl(L"msg_img")) picture->SetBkImage(L"file='Sigh.png'");
    return 0;
}

void CFilesInUseDialog::Answer(wchar_t answer) {
    // Stored before Close, so it is set by the time ShowModal returns in Ask.
    m_chAnswer = answer;
    Close(IDOK);
}
