/*
 * Runs a modal skinned window over a CFolderBrowser: each user action calls one browser move, and
 * Show copies the browser's folder, sub-folder list and status message into the controls. Run
 * clears the previous answer, creates and shows the window modally, then returns only what Accept
 * stored; InitWindow starts the browser once the layout's controls exist. Failures never close the
 * dialog: they show a translated message, and when nothing moved the path field keeps the typed
 * text.
 */
#include "ui/FolderDialog.h"

#include <vector>

#include "i18n/LanguageManager.h"
#include "platform/Services.h"
#include "toolkit/ListUI.h"
#include "ui/WindowTitles.h"

using namespace DuiLib;

namespace {

constexpr int kCreateWidth = 520;
constexpr int kCreateHeight = 440;

// The message key of each outcome; null: nothing to say.
const wchar_t* MessageKey(CFolderBrowser::EStatus status) {
    using EStatus = CFolderBrowser::EStatus;
    switch (status) {
        case EStatus::NoSuchFolder:
            // Each text is the key handed to TranslateW in ShowMessage.
            return L"There is no folder at this path.";
        case EStatus::Unreadable:
            return L"This folder cannot be read.";
        case EStatus::BadName:
            return L"A folder name cannot be empty, \".\" or \"..\", or contain \"/\".";
        case EStatus::Exists:
            return L"A file or folder of this name already exists.";
        case EStatus::NotAllowed:
            return L"You are not allowed to create a folder here.";
        case EStatus::Failed:
            return L"The folder could not be created.";
        case EStatus::Ok:
            break;
    }
    return nullptr;
}

// The dialog's texts drag it; its controls, the list among them, do not.
const std::vector<std::wstring>& NoDragTypes() {
    // Built once, on the first hit test, from the base dialog's kinds plus the list class; later
    // calls return the same vector.
    static const std::vector<std::wstring> types = [] {
        std::vector<std::wstring> list = CSkinWindowBase::DialogNoDragTypes();
        list.push_back(L"ListUI");
        return list;
    }();
    return types;
}

CListUI* AsList(CControlUI* control) {
    // Asking for the "List" interface gives the control as a list only when it is one; another
    // kind, or no control, gives null, and callers then skip it.
    return control != nullptr ? static_cast<CListUI*>(control->GetInterface(L"List")) : nullptr;
}

}  // namespace

// The three named controls are registered so that TranslateControls in InitWindow translates them.
CFolderDialog::CFolderDialog() : CBaseImpiEx(m_PaintManager) {
    AddTranslatedControl(L"Newfolderbtn");
    AddTranslatedControl(L"newfolderlabel");
    AddTranslatedControl(L"Createbtn");
    SetTitleKey(kFolderTitleKey);
}

bool CFolderDialog::Run(HWND hOwner, const std::wstring& title, const std::wstring& startFolder,
                        std::wstring& folder) {
    // State from an earlier Run on the same object is cleared, so a second Run cannot answer a
    // stale folder.
    m_strTitle = title;
    m_strStart = startFolder;
    m_strFolder.clear();
    m_bAccepted = false;
    const std::wstring windowTitle = CLanguageManager::Instance()->TranslateW(kFolderTitleKey);
    // A failed Create answers false before anything is shown, as a cancel would.
    if (Create(hOwner, windowTitle.c_str(), kSkinnedWindowStyle, 0, 0, 0, kCreateWidth, kCreateHeight) ==
        nullptr) {
        return false;
    }
    CenterWindow();
    // Blocks until the window closes; only Accept sets m_bAccepted and m_strFolder before closing
    // with IDOK.
    ShowModal();
    // An empty accepted path also counts as no answer, and folder is then left untouched.
    if (!m_bAccepted || m_strFolder.empty()) return false;
    folder = m_strFolder;
    return true;
}

LRESULT CFolderDialog::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
        case WM_NCHITTEST:
            // Presses on texts drag the window like a caption; presses on controls of the listed
            // kinds reach the control.
            return CaptionHitTest(m_hWnd, lParam, NoDragTypes());
        case WM_NCLBUTTONDBLCLK:
            // Returning 0 gives a caption double click no default handling.
            return 0;
        default:
            return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
    }
}

CControlUI* CFolderDialog::CreateControl(LPCTSTR pstrClass) {
    // The layout's "List" is made as a CListUI here; every other class goes to the base.
    if (pstrClass != nullptr && std::wstring(pstrClass) == L"List") return new CListUI();
    return WindowImplBase::CreateControl(pstrClass);
}

void CFolderDialog::InitWindow() {
    TranslateControls();
    if (CControlUI* title = m_PaintManager.FindControl(L"TipTitle")) title->SetText(m_strTitle.c_str());
    std::wstring home;
    // With no profile folder, home is empty, which is not absolute, so Start falls back to "/".
    if (!platform::ShellFolders()->ProfileFolder(home)) home.clear();
    // Shown whatever the status: Start may have ended at a parent or at home, and an Unreadable
    // status is shown with its empty list.
    Show(m_browser.Start(m_strStart, home));
    if (CControlUI* list = m_PaintManager.FindControl(L"folderlist")) list->SetFocus();
}

void CFolderDialog::Notify(TNotifyUI& msg) {
    // A notification without sender gets an empty name, which matches none of the branches below.
    const std::wstring name = msg.pSender != nullptr ? msg.pSender->GetName() : L"";
    if (msg.sType == L"click") {
        if (name == L"Okbtn") {
            Accept();
        } else if (name == L"Cancelbtn") {
            Close(IDCANCEL);
        } else if (name == L"upbtn") {
            Show(m_browser.Up());
            // Focus goes back to the list so keys keep browsing after the button.
            if (CControlUI* list = m_PaintManager.FindControl(L"folderlist")) list->SetFocus();
        } else if (name == L"Newfolderbtn") {
            ToggleNewFolderRow();
        } else if (name == L"Createbtn") {
            MakeFolder();
        }
    } else if (msg.sType == L"return") {
        // Enter in the path field moves there; Enter in the new-name field makes the folder.
        if (name == L"folderedit") GoToTyped();
        if (name == L"newfolderedit") MakeFolder();
    } else if (msg.sType == L"itemactivate" && name == L"folderlist") {
        if (CListUI* list = AsList(msg.pSender)) {
            // wParam carries the activated item's index; its text is the name as listed.
            const CFolderBrowser::EStatus status =
                m_browser.Into(list->GetItemText(static_cast<int>(msg.wParam)));
            // Gone since it was listed: the list is read again, and says so.
            if (status == CFolderBrowser::EStatus::NoSuchFolder) m_browser.Refresh();
            // After the refresh the list shows what is there now, and the message says the folder
            // is gone.
            Show(status);
        }
    }
    WindowImplBase::Notify(msg);  // "closebtn" closes
}

void CFolderDialog::Show(CFolderBrowser::EStatus status, bool bKeepField) {
    // Keeping the field also keeps the list and up button, since nothing moved and they still
    // match the current folder.
    if (!bKeepField) {
        if (CControlUI* edit = m_PaintManager.FindControl(L"folderedit"))
            edit->SetText(m_browser.GetCurrent().c_str());
        if (CListUI* list = AsList(m_PaintManager.FindControl(L"folderlist"))) {
            // The list is rebuilt on every move, items added in the browser's sorted order.
            list->RemoveAll();
            for (const std::wstring& subfolder : m_browser.GetSubfolders()) {
                auto* item = new CListLabelElementUI();
                item->SetText(subfolder.c_str());
                list->Add(item);
            }
        }
        // Disabled at "/", where CanGoUp is false.
        if (CControlUI* up = m_PaintManager.FindControl(L"upbtn")) up->SetEnabled(m_browser.CanGoUp());
    }
    ShowMessage(status);
}

void CFolderDialog::ShowMessage(CFolderBrowser::EStatus status) {
    CControlUI* label = m_PaintManager.FindControl(L"foldermsg");
    if (label == nullptr) return;
    const wchar_t* key = MessageKey(status);
    // Translated when shown, so the message follows the language in force.
    label->SetText(key != nullptr ? CLanguageManager::Instance()->TranslateW(key).c_str() : L"");
}

void CFolderDialog::ToggleNewFolderRow() {
    CControlUI* row = m_PaintManager.FindControl(L"newfolderrow");
    if (row == nullptr) return;
    row->SetVisible(!row->IsVisible());
    // Any old message is cleared whether the row opens or closes.
    ShowMessage(CFolderBrowser::EStatus::Ok);
    if (CControlUI* edit = m_PaintManager.FindControl(L"newfolderedit")) {
        // The name field starts empty on every toggle.
        edit->SetText(L"");
        if (row->IsVisible()) edit->SetFocus();
    }
    // Keys must not go on reaching a hidden field.
    if (!row->IsVisible()) {
        if (CControlUI* list = m_PaintManager.FindControl(L"folderlist")) list->SetFocus();
    }
}

void CFolderDialog::MakeFolder() {
    const CFolderBrowser::EStatus status = m_browser.MakeFolder(FieldText(L"newfolderedit"));
    // Unreadable also counts as a move: the browser went into the new folder but could not read
    // it. The row then closes and the field shows the new path.
    const bool moved = status == CFolderBrowser::EStatus::Ok || status == CFolderBrowser::EStatus::Unreadable;
    if (moved) {
        if (CControlUI* row = m_PaintManager.FindControl(L"newfolderrow")) row->SetVisible(false);
        if (CControlUI* list = m_PaintManager.FindControl(L"folderlist")) list->SetFocus();
    }
    // On any other status the row stays open, the path field keeps its text and only the message
    // changes.
    Show(status, !moved);
}

void CFolderDialog::GoToTyped() {
    const CFolderBrowser::EStatus status = m_browser.Go(FieldText(L"folderedit"));
    // Only NoSuchFolder keeps the typed text; Unreadable moved, so the field shows the browser's
    // path and the empty list.
    Show(status, status == CFolderBrowser::EStatus::NoSuchFolder);
}

void CFolderDialog::Accept() {
    // Text typed but not gone to with Enter differs from the current folder and is gone to first;
    // any status but NoSuchFolder goes on to accept, so an Unreadable folder can still be
    // answered.
    if (FieldText(L"folderedit") != m_browser.GetCurrent()) {
        const CFolderBrowser::EStatus status = m_browser.Go(FieldText(L"folderedit"));
        if (status == CFolderBrowser::EStatus::NoSuchFolder) {
            Show(status, true);
            return;
        }
    }
    // The answer is the browser's path, not the text as typed.
    m_strFolder = m_browser.GetCurrent();
    m_bAccepted = true;
    Close(IDOK);
}

std::wstring CFolderDialog::FieldText(const wchar_t* name) const {
    CControlUI* field = m_PaintManager.FindControl(name);
    // A missing control reads as empty text.
    return field != nullptr ? field->GetText() : L"";
}
