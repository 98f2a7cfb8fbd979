/*
 * Runs the installer's yes-or-no dialogs. The constructor lists the five controls whose texts come
 * from the catalogue and records the title key. RunOver and RunCentred reset the shared result
 * code, create the window, place it and run it modally. OnCreate then loads the layout, sets the
 * picture and translates. A click on an answer button writes the result code and closes with the
 * matching code. Dragging, double clicks and maximise or restore use CSkinWindowBase's helpers
 * with the dialog set of controls that cannot be dragged.
 */
#include "ui/MessageDialog.h"

#include "state/InstallPublic.h"

using namespace DuiLib;

namespace {

// The close code of the dialog's own close button (IDCLOSE).
constexpr UINT kCloseButtonCode = 8;
// The size the install-check dialog is created with before its layout gives its own.
constexpr int kCentredCreateWidth = 650;
constexpr int kCentredCreateHeight = 520;

}  // namespace

// Each of these controls carries its message key as user data; controls the layout lacks are
// skipped when translating.
CMessageDialog::CMessageDialog(const CLook& look) : CBaseImpiEx(m_PaintManager), m_look(look) {
    AddTranslatedControl(L"TipTitle");
    AddTranslatedControl(L"TipstextTitle");
    AddTranslatedControl(L"Tipstext");
    AddTranslatedControl(L"Quitbtn");
    AddTranslatedControl(L"Cancelbtn");
    SetTitleKey(look.pszTitleKey);
}

// Example: a parent at {100,100,750,620} is 650 × 520, so the dialog goes to ((650-454)/2+100,
// (520-242)/2+100) = (198, 239); a parent 300 wide gives (300-454)/2 = -77, left of the parent.
POINT CMessageDialog::PlaceOver(const RECT& rcParent) {
    const int width = rcParent.right - rcParent.left;
    const int height = rcParent.bottom - rcParent.top;
    return POINT{(width - kWidth) / 2 + rcParent.left, (height - kHeight) / 2 + rcParent.top};
}

int CMessageDialog::RunOver(HWND hParent, const wchar_t* pszTitle) {
    // An earlier window's code (1 after "Install Now") must not stand as this dialog's answer.
    CInstallPublic::Instance()->SetResult(0);
    // Created at 0,0 with the nominal size and moved afterwards; if the parent's rectangle cannot
    // be read, it stays at 0,0.
    if (Create(hParent, pszTitle, kSkinnedWindowStyle, 0, 0, 0, kWidth, kHeight) != nullptr) {
        RECT rcParent;
        if (::GetWindowRect(hParent, &rcParent)) {
            const POINT pt = PlaceOver(rcParent);
            ::SetWindowPos(m_hWnd, nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // Blocks until the dialog is closed, by whatever means.
        ShowModal();
    }
    // When Create fails this is the 0 written above.
    return CInstallPublic::Instance()->GetResult();
}

int CMessageDialog::RunCentred(const wchar_t* pszTitle) {
    CInstallPublic::Instance()->SetResult(0);
    if (Create(nullptr, pszTitle, kSkinnedWindowStyle, 0, 0, 0, kCentredCreateWidth, kCentredCreateHeight) !=
        nullptr) {
        CenterWindow();
        ShowModal();
    }
    return CInstallPublic::Instance()->GetResult();
}

LRESULT CMessageDialog::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
        case WM_NCHITTEST:
            return CaptionHitTest(m_hWnd, lParam, DialogNoDragTypes());
        case WM_NCLBUTTONDBLCLK:
            return 0;  // a double click on the drag zone does not maximise
        case WM_SYSCOMMAND:
            // The helper calls DefWindowProcW itself, so the base handler must not run as well.
            return SyncMaxRestoreButtons(m_hWnd, uMsg, wParam, lParam);
        default:
            return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
    }
}

// Nothing to free: the openers call the run functions on an object they own, such as the local
// dialog in TellToOpenManually.
void CMessageDialog::OnFinalMessage(HWND) {}

void CMessageDialog::Notify(TNotifyUI& msg) {
    // Clicks on other controls, and all other notifications, go only to the base handler below.
    if (msg.sType == L"click" && msg.pSender != nullptr) {
        const std::wstring& name = msg.pSender->GetName();
        if (name == L"closebtn") {
            Answer(0, kCloseButtonCode);
        } else if (name == L"Quitbtn") {
            Answer(1, IDOK);
        } else if (name == L"Cancelbtn") {
            Answer(2, IDCANCEL);
        }
    }
    // Also reached after Answer, so the base still sees the click that closed the dialog.
    WindowImplBase::Notify(msg);
}

void CMessageDialog::OnClick(TNotifyUI& msg) {
    WindowImplBase::OnClick(msg);
}

LRESULT CMessageDialog::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
    LoadSkin(*this, *this, GetSkinFile());
    // The order is the only thing bPictureFirst changes; both orders set the picture and translate
    // once.
    if (m_look.bPictureFirst) {
        SetPicture();
        TranslateControls();
    } else {
        TranslateControls();
        SetPicture();
    }
    return 0;
}

LRESULT CMessageDialog::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL&) {
    return CaptionHitTest(m_hWnd, lParam, DialogNoDragTypes());
}

LRESULT CMessageDialog::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
    return SyncMaxRestoreButtons(m_hWnd, uMsg, wParam, lParam);
}

void CMessageDialog::SetPicture() {
    if (CControlUI* picture = m_PaintManager.FindControl(L"msg_img")) picture->SetBkImage(m_look.pszPicture);
}

// Any other way of closing leaves the 0 the run function wrote, which reads as "no".
void CMessageDialog::Answer(int nResult, UINT nCloseCode) {
    // Written before Close, so the opener sees it as soon as the modal loop returns.
    CInstallPublic::Instance()->SetResult(nResult);
    Close(nCloseCode);
}
