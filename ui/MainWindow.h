#pragma once
// The installer's first window. The user accepts the licence (with links to the licence
// agreement and the privacy policy), opts in or out of the customer-experience programme, picks
// the language of every text and, in the custom-install area, the install folder. "Install Now"
// stores the choices in the installer state and ends the window with result code 1 (a folder that
// is not absolute is refused with a message beside the field); the close
// button asks first (CQuitDialog) and ends it with result code 0. Start-up runs the message loop
// until the window is gone (WM_DESTROY posts the quit message) and then reads the result code.
//
// Made with new: OnFinalMessage deletes the object. UI thread only.
#include <string>
#include <vector>

#include "toolkit/UIlib.h"
#include "ui/BaseImpi.h"

class CMainWindow : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public CBaseImpi {
public:
    static constexpr const wchar_t* kClassName = L"MainFrame";
    static constexpr const wchar_t* kTitle = L"Online installation";
    static constexpr const wchar_t* kLayout = L"MainUI.xml";
    static constexpr int kCreateWidth = 650;
    static constexpr int kCreateHeight = 520;
    // Selects the first language of the list once the window is up.
    static constexpr UINT_PTR TIMER_SELECT_LANGUAGE = 4;
    static constexpr UINT kSelectLanguageDelayMs = 10;
    static constexpr int kCustomAreaHeight = 120;
    static constexpr int kLicenceGap = 5;
    static constexpr int kWordFont = 6;
    static constexpr int kLinkFont = 7;

    // programFolder: the folder of the program with a trailing "/" (Language.ini and the
    // catalogues are found under its "skin_anima/", catalogue files beside it are moved there).
    explicit CMainWindow(std::wstring programFolder);

    LPCTSTR GetWindowClassName() const override { return kClassName; }
    // CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS.
    UINT GetClassStyle() const override { return 2059; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;  // deletes this object
    virtual LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    void Notify(DuiLib::TNotifyUI& msg) override;

    // Applies a language: its catalogue, the texts of the translated controls, and the code as
    // the installer state's language. "zh" is never applied. An empty code keeps the catalogue
    // but still translates and stores the empty code.
    void ApplyLanguage(const std::string& code);
    // Fills "Languagecombo" from the language table: entries with an empty code, and entries
    // whose display name the list already shows, are skipped; the entry of currentCode goes first.
    void FillLanguageCombo(const std::string& currentCode);
    // Arranges "LicenseTps", "LicenseClick", "LicenseAnd" and "PrivacyClick" side by side, each as
    // wide as its text plus kLicenceGap: link, word, link, words in Japanese; words, link, word,
    // link in every other language. Nothing when one of them is missing.
    void LayoutLicenceLine();
    // Sizes control a to its text (in layout font nFontA) plus nGap and puts b, sized the same
    // way in font nFontB, right after it; tops and bottoms stay.
    void PlaceTextPair(int nFontA, int nFontB, DuiLib::CControlUI* a, DuiLib::CControlUI* b, int nGap);
    // The size of text in the layout font nFont, measured on the paint manager's context; 0 by 0
    // for empty text or without a paint manager.
    static SIZE MeasureText(HDC hDC, DuiLib::CPaintManagerUI* pm, const std::wstring& text, int nFont);
    // Moves and sizes the window by the differences, then shows the big background when it grew
    // (dh > 0) and the normal one otherwise.
    void ResizeBy(int dx, int dy, int dw, int dh, UINT uFlags);

    // Folder texts: every "\" and "/" becomes the platform's separator, then trailing separators
    // are removed (but for a drive root's, "C:\").
    static std::wstring NormaliseFolder(const std::wstring& folder);
    // The folder joined with the product folder name (such as "/Vantorel Movelo", its leading
    // separators aside) by the platform's separator, unless its last component already is that
    // name (as the platform compares names: regardless of case on Windows); nothing is appended
    // for an empty product folder name.
    static std::wstring WithProductFolder(const std::wstring& folder, const std::wstring& productDirName);

    // 1 once "Install Now" was accepted, 0 otherwise.
    int GetInstallRequest() const { return m_nInstallRequest; }

private:
    void InitWindow();
    void InitInstallFolder();
    void OnClick(DuiLib::TNotifyUI& msg);
    void OnItemSelect(DuiLib::TNotifyUI& msg);
    void ToggleCustomArea();
    void ChooseFolder();
    // "Install Now" with a folder that is not absolute: shows "FolderMessage" beside the field
    // (opening the custom-install area) and puts the focus in the field.
    void RefuseFolder();
    // Hides "FolderMessage" once the field holds a folder "Install Now" accepts.
    void HideFolderMessageOnceAcceptable();
    void OpenLink(const std::wstring& linkBase);
    void InstallNow();
    void AskQuit();
    void SetCheck(const wchar_t* name, bool bCheck);
    DuiLib::CControlUI* Find(const wchar_t* name) const;

    std::wstring m_strProgramFolder;
    std::vector<RECT> m_vecLicenceRects;  // the layout's places of the four licence-line texts
    bool m_bRectsRecorded = false;
    int m_nInstallRequest = 0;
};
