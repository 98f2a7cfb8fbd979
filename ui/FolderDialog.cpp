#include "ui/FolderDialog.h"

using namespace DuiLib;

namespace {

constexpr int kCreateWidth = 454;
constexpr int kCreateHeight = 200;
const wchar_t* const kBlanks = L" \f\n\r\t\v";

std::wstring Trim(const std::wstring& text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::wstring::npos) return L"";
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

CFolderDialog::CFolderDialog() : CBaseImpiEx(m_PaintManager) {}

bool CFolderDialog::Run(HWND hOwner, const std::wstring& title, const std::wstring& startFolder,
                        std::wstring& folder) {
    m_strTitle = title;
    m_strFolder = startFolder;
    m_bAccepted = false;
    if (Create(hOwner, title.c_str(), kSkinnedWindowStyle, 0, 0, 0, kCreateWidth, kCreateHeight) == nullptr) {
        return false;
    }
    CenterWindow();
    ShowModal();
    if (!m_bAccepted || m_strFolder.empty()) return false;
    folder = m_strFolder;
    return true;
}

LRESULT CFolderDialog::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
        case WM_NCHITTEST:
            return CaptionHitTest(m_hWnd, lParam, DialogNoDragTypes());
        case WM_NCLBUTTONDBLCLK:
            return 0;
        default:
            return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
    }
}

void CFolderDialog::InitWindow() {
    if (CControlUI* title = m_PaintManager.FindControl(L"TipTitle")) title->SetText(m_strTitle.c_str());
    if (CControlUI* edit = m_PaintManager.FindControl(L"folderedit")) {
        edit->SetText(m_strFolder.c_str());
        edit->SetFocus();
    }
}

void CFolderDialog::Notify(TNotifyUI& msg) {
    const std::wstring name = msg.pSender != nullptr ? msg.pSender->GetName() : L"";
    if (msg.sType == L"click" && name == L"Okbtn") {
        Accept();
    } else if (msg.sType == L"return" && name == L"folderedit") {
        Accept();
    } else if (msg.sType == L"click" && name == L"Cancelbtn") {
        Close(IDCANCEL);
    }
    WindowImplBase::Notify(msg);  // "closebtn" closes
}

void CFolderDialog::Accept() {
    CControlUI* edit = m_PaintManager.FindControl(L"folderedit");
    const std::wstring text = edit != nullptr ? Trim(edit->GetText()) : L"";
    if (text.empty()) return;
    m_strFolder = text;
    m_bAccepted = true;
    Close(IDOK);
}
