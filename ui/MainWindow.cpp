/*
 * The installer's main window: it loads its skin on creation, fills the language combo and the
 * install-folder field, and turns clicks into an install or quit request kept in the shared
 * install state. A language change retranslates the controls and lays out the four-part licence
 * line again from the positions recorded on the first layout. The install folder is normalised and
 * given the product folder name at start-up, after the chooser and on Install Now. The request
 * code is written to CInstallPublic on close and on destroy, and the object deletes itself once
 * its window is gone.
 */
#include "ui/MainWindow.h"

#include "i18n/LanguageManager.h"
#include "platform/FolderRules.h"
#include "platform/Paths.h"
#include "platform/ShellOpen.h"
#include "platform/TextConv.h"
#include "platform/WebAddress.h"
#include "state/InstallPublic.h"
#include "toolkit/TextRenderer.h"
#include "ui/FailureText.h"
#include "ui/FolderChooser.h"
#include "ui/ManualOpenDialog.h"
#include "ui/QuitDialog.h"
#include "ui/WindowTitles.h"

using namespace DuiLib;

namespace {

// Order matters: LayoutLicenceLine records one rect per entry in this order and reads them back by
// index (0 tps, 1 click, 2 and, 3 privacy).
const wchar_t* const kLicenceNames[] = {L"LicenseTps", L"LicenseClick", L"LicenseAnd", L"PrivacyClick"};
// The blanks of C isspace in the C locale; Trim strips them from both ends.
const wchar_t* const kBlanks = L" \f\n\r\t\v";
const wchar_t* const kNormalBackground = L"file='Main.png'";
const wchar_t* const kBigBackground = L"file='Main_Big.png'";

std::wstring Trim(const std::wstring& text) {
    // Example: L"  /opt/x \n" gives L"/opt/x"; all-blank text returns empty instead of reaching
    // substr with npos.
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::wstring::npos) return L"";
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// The control as a combo box, or null (a control of another kind under that name is skipped).
CComboUI* AsCombo(CControlUI* control) {
    return control != nullptr ? static_cast<CComboUI*>(control->GetInterface(L"Combo")) : nullptr;
}

// The rule "Install Now" puts on a typed folder: an absolute path of at least two characters.
bool IsAcceptableFolder(const std::wstring& folder) {
    // The length rule refuses a bare root such as "/" even though it is absolute.
    return folder.size() >= 2 && platform::IsAbsolutePath(folder);
}

}  // namespace

// m_strProgramFolder is where InitWindow and ApplyLanguage look for the language list and
// catalogues; the named controls are translated by TranslateControls in ApplyLanguage.
CMainWindow::CMainWindow(std::wstring programFolder) : m_strProgramFolder(std::move(programFolder)) {
    SetTitleKey(kSetupTitleKey);
    for (const wchar_t* name :
         {L"InstallNow", L"LicenseTps", L"LicenseClick", L"LicenseAnd", L"PrivacyClick", L"CustomInstall",
          L"Language", L"InstallationPath", L"Experience", L"FolderMessage"}) {
        AddTranslatedControl(name);
    }
}

// Messages ---------------------------------------------------------------------------------

LRESULT CMainWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT lRes = 0;
    switch (uMsg) {
        case WM_CREATE:
            // The skin is loaded inside WM_CREATE so InitWindow finds every control; returning 0
            // lets creation go on.
            LoadSkin(*this, *this, kLayout);
            InitWindow();
            return 0;
        case WM_CLOSE:
            // Written on close and again on destroy, so a close by any route leaves the current
            // request code in the state.
            CInstallPublic::Instance()->SetResult(m_nInstallRequest);
            break;  // default handling destroys the window
        case WM_DESTROY:
            // After the last write the thread's message loop is told to end.
            CInstallPublic::Instance()->SetResult(m_nInstallRequest);
            ::PostQuitMessage(0);
            return 0;
        case WM_TIMER: {
            BOOL bHandled = TRUE;
            return OnTimer(uMsg, wParam, lParam, bHandled);
        }
        default:
            // After WM_SYSCOMMAND the window (and this object) may be gone: return at once.
            if (HandleTopLevelMessage(m_hWnd, uMsg, wParam, lParam, lRes)) return lRes;
            break;
    }
    // Messages not handled above go to the paint manager first, then to default window handling.
    if (m_PaintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CMainWindow::OnFinalMessage(HWND) {
    // The window owns this object: it is deleted after the window's last message, so nothing may
    // use it once the window is destroyed.
    delete this;
}

LRESULT CMainWindow::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    bHandled = TRUE;
    // Only the language timer is handled; it runs once, being killed below.
    if (wParam != TIMER_SELECT_LANGUAGE) return 0;
    // The first call records the licence controls' rects as the base for every later layout.
    LayoutLicenceLine();
    // Item 0 is the system language when FillLanguageCombo put it at the front, otherwise the
    // layout's first entry.
    if (CComboUI* combo = AsCombo(Find(L"Languagecombo"))) {
        combo->SetInternVisible(true);
        combo->SelectItem(0, false);  // "itemselect" applies the language when the choice changes
    }
    ::KillTimer(m_hWnd, TIMER_SELECT_LANGUAGE);
    return 0;
}

void CMainWindow::Notify(TNotifyUI& msg) {
    if (msg.sType == L"click") {
        OnClick(msg);
    } else if (msg.sType == L"itemselect") {
        OnItemSelect(msg);
    } else if (msg.sType == L"textchanged" && msg.pSender != nullptr &&
               msg.pSender->GetName() == L"filepathedit") {
        // Typing can only hide the refusal message, once the text becomes acceptable; it never
        // shows it.
        HideFolderMessageOnceAcceptable();
    }
}

// Initialisation ---------------------------------------------------------------------------

void CMainWindow::InitWindow() {
    CLanguageManager* languages = CLanguageManager::Instance();
    languages->LoadLanguageList(m_strProgramFolder);
    if (CControlUI* install = Find(L"InstallNow")) install->SetEnabled(true);
    InitInstallFolder();
    // chkOption checked matches Install Now being enabled, which OnClick keeps in step.
    SetCheck(L"chkOption", true);
    SetCheck(L"chkExperience", true);
    const std::string defaultCode = languages->SystemLanguageCode();
    languages->InstallArrivedCatalogues(m_strProgramFolder, L".mo");
    // The language is applied before the combo is filled, so the controls are already translated
    // for defaultCode.
    ApplyLanguage(defaultCode);
    // The timer then selects item 0 and lays out the licence line.
    FillLanguageCombo(defaultCode);
    ::SetTimer(m_hWnd, TIMER_SELECT_LANGUAGE, kSelectLanguageDelayMs, nullptr);
}

void CMainWindow::InitInstallFolder() {
    CControlUI* button = Find(L"filepathbtn");
    CControlUI* edit = Find(L"filepathedit");
    if (button == nullptr || edit == nullptr) return;
    CInstallPublic* state = CInstallPublic::Instance();
    std::wstring folder = state->GetInstallDir();
    // Order of preference: the previous install location, then the stored install dir, then the
    // layout's text. Example: no previous location, stored dir empty, layout text "C:\Apps" gives
    // "C:\Apps\" plus the product folder name.
    if (folder.empty()) folder = edit->GetText();
    const std::wstring previous = state->GetPreviousInstallLocation();
    if (!previous.empty()) folder = previous;
    // Written back to both field and state so the two agree from the start.
    folder = WithProductFolder(NormaliseFolder(folder), state->GetDefaultDirName());
    edit->SetText(folder.c_str());
    edit->SetEnabled(true);
    state->SetInstallDir(folder);
}

void CMainWindow::SetCheck(const wchar_t* name, bool bCheck) {
    CControlUI* control = Find(name);
    if (control == nullptr) return;
    // A control of another kind under that name is left alone.
    if (auto* box = static_cast<CCheckBoxUI*>(control->GetInterface(L"CheckBox")))
        box->SetCheck(bCheck, false);
}

CControlUI* CMainWindow::Find(const wchar_t* name) const {
    return m_PaintManager.FindControl(name);
}

// Language -----------------------------------------------------------------------------------

void CMainWindow::ApplyLanguage(const std::string& code) {
    // The refused code leaves the current language in place.
    if (code == CLanguageManager::kRefusedCode) return;
    CLanguageManager::Instance()->UseCatalogue(code, CLanguageManager::CatalogueRoot(m_strProgramFolder));
    CTextRenderer::SetLanguage(code);  // Japanese in Japanese shapes, Chinese in Chinese ones
    TranslateControls();
    // Run after TranslateControls, which has just set the message's text, so the place named
    // "folder" is filled in the new language.
    if (CControlUI* message = Find(L"FolderMessage"))
        message->SetText(FillPlaces(message->GetText(), {{L"folder", platform::FullPathExample()}}).c_str());
    // LayoutLicenceLine and OpenLink read the language back from the state.
    CInstallPublic::Instance()->SetLanguage(platform::Utf8ToWide(code));
}

void CMainWindow::FillLanguageCombo(const std::string& currentCode) {
    CComboUI* combo = AsCombo(Find(L"Languagecombo"));
    if (combo == nullptr) return;
    // Compares shown names only.
    auto listed = [combo](const std::wstring& name) {
        for (int i = 0; i < combo->GetCount(); ++i) {
            if (combo->GetItemAt(i)->GetText() == name) return true;
        }
        return false;
    };
    for (const auto& [name, code] : CLanguageManager::Instance()->GetLanguages()) {
        // The layout may list a language itself (English first): it is not listed twice.
        if (code.empty() || listed(name)) continue;
        auto* item = new CListLabelElementUI();
        item->SetText(name.c_str());
        // The code rides in the item's user data, which OnItemSelect reads back and applies.
        item->SetUserData(code.c_str());
        if (platform::WideToUtf8(code) == currentCode) {
            // The current language goes to the front, where the timer's SelectItem(0) picks it.
            combo->AddAt(item, 0);
        } else {
            combo->Add(item);
        }
    }
}

void CMainWindow::OnItemSelect(TNotifyUI& msg) {
    if (msg.pSender != nullptr && msg.pSender->GetName() == L"Languagecombo") {
        // The combo's text is used when no item is selected or the sender is no combo.
        std::wstring code = msg.pSender->GetText();
        if (CComboUI* combo = AsCombo(msg.pSender)) {
            if (CControlUI* item = combo->GetItemAt(combo->GetCurSel())) code = item->GetUserData();
        }
        ApplyLanguage(platform::WideToUtf8(code));
    }
    // Laid out on every item selection, so the licence line follows the new texts' widths.
    LayoutLicenceLine();
}

// Licence line -------------------------------------------------------------------------------

void CMainWindow::LayoutLicenceLine() {
    CControlUI* controls[4];
    for (int i = 0; i < 4; ++i) {
        controls[i] = Find(kLicenceNames[i]);
        if (controls[i] == nullptr) return;
    }
    // Recorded once, so every language starts from the layout's positions, not from those the
    // previous language left.
    if (!m_bRectsRecorded) {
        m_vecLicenceRects.clear();
        for (CControlUI* control : controls) m_vecLicenceRects.push_back(control->GetPos());
        m_bRectsRecorded = true;
    }
    CControlUI* tps = controls[0];
    CControlUI* click = controls[1];
    CControlUI* andWord = controls[2];
    CControlUI* privacy = controls[3];
    // Japanese orders the parts click link, and word, privacy link, tps text: each control takes
    // the slot of the position it now holds, e.g. click moves into slot 0.
    if (CInstallPublic::Instance()->GetLanguage() == L"ja") {
        click->SetPos(m_vecLicenceRects[0]);
        andWord->SetPos(m_vecLicenceRects[1]);
        privacy->SetPos(m_vecLicenceRects[2]);
        tps->SetPos(m_vecLicenceRects[3]);
        // Each pair fits the first control to its text and moves the second right after it;
        // chained, the line packs left to right from the first slot.
        PlaceTextPair(kLinkFont, kWordFont, click, andWord, kLicenceGap);
        PlaceTextPair(kWordFont, kLinkFont, andWord, privacy, kLicenceGap);
        PlaceTextPair(kLinkFont, kWordFont, privacy, tps, kLicenceGap);
        return;
    }
    // Every other language reads words, link, word, link, each as wide as its text: texts laid out
    // for one language would otherwise be cut or overlap in the next.
    for (int i = 0; i < 4; ++i) controls[i]->SetPos(m_vecLicenceRects[i]);
    PlaceTextPair(kWordFont, kLinkFont, tps, click, kLicenceGap);
    PlaceTextPair(kLinkFont, kWordFont, click, andWord, kLicenceGap);
    PlaceTextPair(kWordFont, kLinkFont, andWord, privacy, kLicenceGap);
}

void CMainWindow::PlaceTextPair(int nFontA, int nFontB, CControlUI* a, CControlUI* b, int nGap) {
    if (a == nullptr || b == nullptr) return;
    // Width is the text's width plus nGap, heights stay as they were. Example: a's text 80 pixels
    // wide, gap 4: a spans left to left+84, and b starts at left+84.
    const SIZE sizeA = MeasureText(m_PaintManager.GetPaintDC(), &m_PaintManager, a->GetText(), nFontA);
    RECT rcA = a->GetPos();
    rcA.right = rcA.left + sizeA.cx + nGap;
    a->SetPos(rcA);
    const SIZE sizeB = MeasureText(m_PaintManager.GetPaintDC(), &m_PaintManager, b->GetText(), nFontB);
    const RECT rcOldB = b->GetPos();
    b->SetPos(RECT{rcA.right, rcOldB.top, rcA.right + sizeB.cx + nGap, rcOldB.bottom});
}

SIZE CMainWindow::MeasureText(HDC hDC, CPaintManagerUI* pm, const std::wstring& text, int nFont) {
    SIZE size{0, 0};
    // Zero size on empty text, no manager or no DC; PlaceTextPair then shrinks the control to the
    // gap alone.
    if (text.empty() || pm == nullptr || hDC == nullptr) return size;
    ::SetBkMode(hDC, TRANSPARENT);
    // The font is selected into the paint DC only for measuring, and the old one is put back.
    HGDIOBJ old = ::SelectObject(hDC, pm->GetFont(nFont));
    ::GetTextExtentPoint32W(hDC, text.c_str(), static_cast<int>(text.size()), &size);
    if (old != nullptr) ::SelectObject(hDC, old);
    return size;
}

// Custom-install area --------------------------------------------------------------------------

void CMainWindow::ToggleCustomArea() {
    CControlUI* area = Find(L"customHorizeontalLayout");
    if (area == nullptr) return;
    area->SetVisible(!area->IsVisible());
    // Growing by kCustomAreaHeight on opening and shrinking by as much on closing keeps the
    // window's height in step after any number of toggles.
    const int dh = area->IsVisible() ? kCustomAreaHeight : -kCustomAreaHeight;
    ResizeBy(0, 0, 0, dh, SWP_NOMOVE | SWP_NOACTIVATE);
}

void CMainWindow::ResizeBy(int dx, int dy, int dw, int dh, UINT uFlags) {
    RECT rc;
    if (!::GetWindowRect(m_hWnd, &rc)) return;
    ::SetWindowPos(m_hWnd, HWND_TOP, rc.left + dx, rc.top + dy, rc.right - rc.left + dw,
                   rc.bottom - rc.top + dh, uFlags);
    if (CControlUI* background = Find(L"VerticalLayout_background")) {
        // The sign of dh alone picks the background: any growth the big one, any shrink the normal
        // one.
        background->SetBkImage(dh > 0 ? kBigBackground : kNormalBackground);
    }
}

// Folders ------------------------------------------------------------------------------------

std::wstring CMainWindow::NormaliseFolder(const std::wstring& folder) {
    std::wstring result = folder;
    for (wchar_t& ch : result) {
        // Both slash kinds become the platform separator, e.g. "C:/Apps\" becomes "C:\Apps\" on
        // Windows before the trailing one is dropped.
        if (ch == L'\\' || ch == L'/') ch = platform::kPathSeparator;
    }
    // Trailing separators go unless the platform keeps them, as for a root, so "/opt/x//" gives
    // "/opt/x".
    while (!result.empty() && result.back() == platform::kPathSeparator &&
           !platform::KeepsTrailingSeparator(result))
        result.pop_back();
    return result;
}

std::wstring CMainWindow::WithProductFolder(const std::wstring& folder, const std::wstring& productDirName) {
    // Leading separators in the product name are skipped; an empty name, or one of separators
    // only, leaves the folder as it is.
    const size_t nameStart = productDirName.find_first_not_of(platform::kPathSeparator);
    if (nameStart == std::wstring::npos) return folder;
    const std::wstring name = productDirName.substr(nameStart);
    const size_t slash = folder.rfind(platform::kPathSeparator);
    // Compared with SameFileName against the last component: with the name "App", "D:\Tools\App"
    // stays as it is and "D:\Tools" becomes "D:\Tools\App".
    const bool endsWithProduct =
        slash != std::wstring::npos && platform::SameFileName(folder.substr(slash + 1), name);
    if (endsWithProduct) return folder;
    // A folder ending in a separator (a kept root) gets the name straight after it, e.g. "/" gives
    // "/App".
    const bool endsWithSeparator = !folder.empty() && folder.back() == platform::kPathSeparator;
    return (endsWithSeparator ? folder : folder + platform::kPathSeparator) + name;
}

void CMainWindow::ChooseFolder() {
    CControlUI* edit = Find(L"filepathedit");
    const std::wstring title =
        CLanguageManager::Instance()->TranslateW(platform::Utf8ToWide(CLanguageManager::kSelectPathKey));
    const std::wstring start = edit != nullptr ? edit->GetText() : L"";
    std::wstring chosen;
    // A cancel or an empty answer leaves the field as it was.
    if (!FolderChooser()->Choose(m_hWnd, title, start, chosen) || chosen.empty()) return;
    edit = Find(L"filepathedit");  // looked up again: the chooser ran a message loop
    if (edit == nullptr) return;
    const std::wstring productDirName = CInstallPublic::Instance()->GetDefaultDirName();
    const std::wstring appended = WithProductFolder(NormaliseFolder(chosen), productDirName);
    // A chosen folder that already is the product folder is shown as the chooser gave it.
    const bool alreadyProduct = WithProductFolder(chosen, productDirName) == chosen;
    edit->SetText((alreadyProduct ? chosen : appended).c_str());
    HideFolderMessageOnceAcceptable();
}

void CMainWindow::HideFolderMessageOnceAcceptable() {
    CControlUI* message = Find(L"FolderMessage");
    CControlUI* edit = Find(L"filepathedit");
    // Not asked whether it shows: the custom-install area may hide it while it stands.
    if (message != nullptr && edit != nullptr && IsAcceptableFolder(Trim(edit->GetText())))
        message->SetVisible(false);
}

void CMainWindow::RefuseFolder() {
    // The field and its message are in the custom-install area: it opens when it was closed.
    CControlUI* area = Find(L"customHorizeontalLayout");
    // Opened through ToggleCustomArea so the window's height grows with the area.
    if (area != nullptr && !area->IsVisible()) ToggleCustomArea();
    if (CControlUI* message = Find(L"FolderMessage")) message->SetVisible(true);
    if (CControlUI* edit = Find(L"filepathedit")) edit->SetFocus();
}

// Clicks -------------------------------------------------------------------------------------

void CMainWindow::OnClick(TNotifyUI& msg) {
    if (msg.pSender == nullptr) return;
    const std::wstring& name = msg.pSender->GetName();
    CInstallPublic* state = CInstallPublic::Instance();
    if (name == L"InstallNow") {
        InstallNow();
    } else if (name == L"closebtn") {
        AskQuit();
    } else if (name == L"minbtn") {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == L"CustomInstall") {
        ToggleCustomArea();
    } else if (name == L"filepathbtn") {
        ChooseFolder();
    } else if (name == L"LicenseClick") {
        OpenLink(state->GetLicenseLink());
    } else if (name == L"PrivacyClick") {
        OpenLink(state->GetPrivacyLink());
    } else if (name == L"chkOption") {
        // The box changes after its "click": its new state is the opposite of what it shows now.
        auto* box = static_cast<CCheckBoxUI*>(msg.pSender->GetInterface(L"CheckBox"));
        if (CControlUI* install = Find(L"InstallNow"); install != nullptr && box != nullptr) {
            // So Install Now is enabled exactly when the box becomes checked.
            install->SetEnabled(!box->GetCheck());
        }
    } else if (name == L"chkExperience") {
        if (auto* box = static_cast<CCheckBoxUI*>(msg.pSender->GetInterface(L"CheckBox"))) {
            // The experience choice likewise follows the box's new state.
            state->SetExperience(!box->GetCheck());
        }
    }
}

void CMainWindow::OpenLink(const std::wstring& linkBase) {
    CInstallPublic* state = CInstallPublic::Instance();
    // The address is the base with the language code and the edition appended, e.g. base + "ja" +
    // edition.
    const std::wstring address = linkBase + state->GetLanguage() + state->GetEditionVer();
    // A refused address is none to copy either; one the desktop could not open is shown instead.
    const std::wstring shown = ShellReadyWebAddress(address);
    // Only when opening fails and the address was not refused is it shown for opening by hand.
    if (!OpenWebAddress(address, SW_SHOWNORMAL) && !shown.empty())
        TellToOpenManually(m_hWnd, CManualOpenDialog::Target::Address, shown);
}

void CMainWindow::InstallNow() {
    CInstallPublic* state = CInstallPublic::Instance();
    if (CControlUI* edit = Find(L"filepathedit")) {
        // Blanks are trimmed before the check and before saving; text that fails
        // IsAcceptableFolder opens the area with its message instead of installing.
        const std::wstring folder = Trim(edit->GetText());
        if (!IsAcceptableFolder(folder)) {
            RefuseFolder();
            return;
        }
        // The state gets the normalised path with the product folder; the field keeps the text as
        // typed.
        state->SetInstallDir(WithProductFolder(NormaliseFolder(folder), state->GetDefaultDirName()));
    }
    // Request 1 means install; it is saved now and written again when the close reaches WM_CLOSE.
    m_nInstallRequest = 1;
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    // The window's top-left corner is kept in the shared state with the result.
    state->SetSavedWindowPos(InstallPoint{rc.left, rc.top});
    state->SetResult(m_nInstallRequest);
    Close(1);
}

void CMainWindow::AskQuit() {
    CQuitDialog dialog;
    // Only an answer of 1 from the quit dialog quits; any other keeps the window open.
    if (dialog.RunOver(m_hWnd, L"CQuitDialog") != 1) return;
    m_nInstallRequest = 0;
    CInstallPublic::Instance()->SetResult(m_nInstallRequest);
    // Posted rather than sent, so the close runs after this click notification has returned.
    PostMessage(WM_CLOSE);
}
