// The main window on the shipped skin, driven by control name: its first state, the licence and
// experience boxes, the folder texts "Install Now" accepts or refuses (and the message beside the
// field), closing (through the quit dialog, Alt+F4), the custom-install area, the folder chooser,
// the links, the language list and the licence line per language; and screenshots in English,
// German, Japanese, French and Russian.
#include <algorithm>
#include <set>

#include "MainWindowTestSupport.h"
#include "i18n/LanguageManager.h"
#include "ui/MainWindow.h"

namespace uitest {
namespace {

// The folder cases state their paths per platform: a full path on Windows starts with a drive
// ("C:\\") or is a network path, and every path the window builds uses "\\" there.
#ifdef _WIN32
const wchar_t* const kProgramsUnderHome = L"\\Program Files (x86)\\Vantorel Movelo";
// The full path that the refused-folder message offers as its example; the message test puts it in
// place of "{folder}" in each language.
const wchar_t* const kFullPathExample = L"C:\\Program Files";
#else
// Appended to the fake home folder, this gives the folder the window first proposes. With a home
// of "/home/u", the field shows "/home/u/.local/opt/Vantorel Movelo".
const wchar_t* const kProgramsUnderHome = L"/.local/opt/Vantorel Movelo";
const wchar_t* const kFullPathExample = L"/opt";
#endif

using namespace DuiLib;

// The window class name. Every lookup of the main window, by FindWindowW and by the driver, goes
// through it, so a test sees only one main window at a time.
const wchar_t* const kMain = CMainWindow::kClassName;

// Each test opens its own main window through Open(). A test that opens several windows destroys
// each one before the next, so that class-name lookups find the new one.
class CMainWindowTest : public CSkinnedWindowTest {
protected:
    // The base fixture's set-up runs first, then the driver starts, so every test body can use
    // m_driver at once.
    void SetUp() override {
        CSkinnedWindowTest::SetUp();
        StartDriver();
    }

    // Opens the main window as start-up does and lets its language timer run.
    HWND Open() {
        // Runs on the UI thread and hands the HWND back to the test thread. If Create fails, an
        // empty HWND comes back, m_pWindow keeps its old value, and the caller's ASSERT_NE stops
        // the test.
        HWND hWnd = Ui([this] {
            auto* window = new CMainWindow(ProgramFolder());
            if (window->Create(nullptr, CMainWindow::kTitle, kSkinnedWindowStyle, 0, 0, 0,
                               CMainWindow::kCreateWidth, CMainWindow::kCreateHeight) == nullptr) {
                return HWND{};
            }
            window->CenterWindow();
            window->ShowWindow(true, true);
            m_pWindow = window;
            return window->GetHWND();
        });
        // Runs after the window is shown, so the timer that picks the first language has fired
        // before the test reads any text or language code.
        m_driver.AdvanceTime(CMainWindow::kSelectLanguageDelayMs);
        return hWnd;
    }

    // Picks a language in the list as a user would (the list's "itemselect").
    void PickLanguage(const std::wstring& code) {
        // Searches the items by the code in their user data, not by the shown name, so one call
        // works in every display language. The first matching item wins.
        Ui([&] {
            auto* combo = static_cast<CComboUI*>(
                toolkit::CTestDriver::ControlOf(::FindWindowW(kMain, nullptr), L"Languagecombo"));
            ASSERT_NE(combo, nullptr);
            for (int i = 0; i < combo->GetCount(); ++i) {
                if (combo->GetItemAt(i)->GetUserData() == code) {
                    combo->SelectItem(i, false);
                    return;
                }
            }
            // Reached only if no item carries the code. The failure message names the code that
            // was asked for.
            FAIL() << "no list item for " << platform::WideToUtf8(code);
        });
    }

    std::wstring Text(const wchar_t* control) {
        // An absent control reads as "<missing>". An equality check then fails and shows why,
        // instead of matching an empty text.
        return m_driver.GetText(kMain, control).value_or(L"<missing>");
    }
    // An absent control counts as hidden here, and as disabled in Enabled, so a missing control
    // fails every positive check.
    bool Visible(const wchar_t* control) { return m_driver.IsVisible(kMain, control).value_or(false); }
    bool Enabled(const wchar_t* control) { return m_driver.IsEnabled(kMain, control).value_or(false); }
    // Reads the check mark on the UI thread through the control's "CheckBox" interface.
    bool Checked(const wchar_t* control) {
        return Ui([&] {
            auto* box = static_cast<CCheckBoxUI*>(
                toolkit::CTestDriver::ControlOf(::FindWindowW(kMain, nullptr), control)
                    ->GetInterface(L"CheckBox"));
            return box->GetCheck();
        });
    }
    // Writes the text straight into the control, with no key events. Messages that react to typing
    // are therefore not triggered; the focus test uses m_driver.Type for those.
    void SetText(const wchar_t* control, const std::wstring& text) {
        Ui([&] {
            toolkit::CTestDriver::ControlOf(::FindWindowW(kMain, nullptr), control)->SetText(text.c_str());
        });
    }
    // The process-wide install state that the window reads and writes: install folder, result
    // code, language, experience flag and saved position.
    CInstallPublic* State() { return CInstallPublic::Instance(); }

    // The window opened last; deleted with its window (UI thread only).
    CMainWindow* m_pWindow = nullptr;
};

// A catalogue placed beside the program is moved during Open. Its name part after "movelo_"
// becomes both the language folder and the file name: "movelo_xx.mo" ends up as
// "lang/xx/LC_MESSAGES/xx.mo".
TEST_F(CMainWindowTest, OpensWithTheProductFolderBoxesCheckedAndEnglishFirst) {
    // A catalogue that arrived beside the program is moved into the catalogue tree.
    fs::copy_file(SkinDir() / "lang/de/LC_MESSAGES/de.mo", m_programFolder / "movelo_xx.mo");
    ASSERT_NE(Open(), nullptr);
    EXPECT_FALSE(fs::exists(m_programFolder / "movelo_xx.mo"));
    EXPECT_TRUE(fs::exists(SkinDir() / "lang/xx/LC_MESSAGES/xx.mo"));

    // The same default appears both in the field and in the install state, so opening the window
    // stores the proposed folder before any click.
    const std::wstring expectedFolder = m_platform.Home().wstring() + kProgramsUnderHome;
    EXPECT_EQ(Text(L"filepathedit"), expectedFolder);
    EXPECT_EQ(State()->GetInstallDir(), expectedFolder);
    EXPECT_TRUE(Enabled(L"filepathedit"));
    EXPECT_TRUE(Enabled(L"InstallNow"));
    EXPECT_TRUE(Checked(L"chkOption"));
    EXPECT_TRUE(Checked(L"chkExperience"));
    EXPECT_FALSE(Visible(L"customHorizeontalLayout"));
    EXPECT_EQ(Text(L"InstallNow"), L"Install Now");
    EXPECT_EQ(Text(L"Experience"), L"Agree to participate in Customer Experience Improvement Program");

    // No locale of the user is installed here: the list's first item, English, decides.
    EXPECT_EQ(State()->GetLanguage(), L"en");
    // Collects the shown name of every list item, in list order, on the UI thread.
    const std::vector<std::wstring> names = Ui([] {
        auto* combo = static_cast<CComboUI*>(
            toolkit::CTestDriver::ControlOf(::FindWindowW(kMain, nullptr), L"Languagecombo"));
        std::vector<std::wstring> texts;
        for (int i = 0; i < combo->GetCount(); ++i) texts.push_back(combo->GetItemAt(i)->GetText());
        return texts;
    });
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), L"English");
    EXPECT_EQ(Text(L"Languagecombo"), L"English");
    // A set drops duplicates, so equal sizes mean no name is listed twice.
    EXPECT_EQ(std::set<std::wstring>(names.begin(), names.end()).size(), names.size())
        << "a language listed twice";
    // Spot-checks that translated languages follow English, each under its own native name.
    for (const wchar_t* name : {L"Deutsch", L"日本語", L"Русский", L"简体中文"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << platform::WideToUtf8(name);
    }
}

// The rule for a previous installation: a trailing separator is dropped; the product name is
// appended unless it is already the last part; separators take the platform's form.
TEST_F(CMainWindowTest, APreviousInstallationsFolderIsOfferedWithTheProductFolderRule) {
    struct Case {
        const wchar_t* location;
        const wchar_t* shown;
    };
#ifdef _WIN32
    const Case cases[] = {{L"D:\\srv\\apps\\Vantorel Movelo\\", L"D:\\srv\\apps\\Vantorel Movelo"},
                          {L"D:\\srv\\apps", L"D:\\srv\\apps\\Vantorel Movelo"},
                          {L"D:/srv/old/", L"D:\\srv\\old\\Vantorel Movelo"}};
#else
    const Case cases[] = {{L"/srv/apps/Vantorel Movelo/", L"/srv/apps/Vantorel Movelo"},
                          {L"/srv/apps", L"/srv/apps/Vantorel Movelo"},
                          {L"\\srv\\old\\", L"/srv/old/Vantorel Movelo"}};
#endif
    // Each case registers its location, opens a fresh window and then destroys it. Without the
    // destroy, the next Open's class-name lookup could find the older window.
    for (const Case c : cases) {
        RegisterPreviousInstall(c.location);
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(Text(L"filepathedit"), c.shown) << platform::WideToUtf8(c.location);
        EXPECT_EQ(State()->GetInstallDir(), c.shown);
        Ui([] { ::DestroyWindow(::FindWindowW(kMain, nullptr)); });
    }
}

// Clearing the licence box disables Install Now, and setting it again enables it. The experience
// box writes its flag to the install state at once.
TEST_F(CMainWindowTest, TheLicenceBoxEnablesInstallNowAndTheExperienceBoxSetsTheFlag) {
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(m_driver.Click(kMain, L"chkOption"));
    EXPECT_FALSE(Checked(L"chkOption"));
    EXPECT_FALSE(Enabled(L"InstallNow"));
    // The click itself reports success even on a disabled button; the proof that nothing happened
    // is that the main window is still there.
    EXPECT_TRUE(m_driver.Click(kMain, L"InstallNow"));
    EXPECT_NE(m_driver.FindWindow(kMain), nullptr) << "a disabled Install Now does nothing";
    ASSERT_TRUE(m_driver.Click(kMain, L"chkOption"));
    EXPECT_TRUE(Enabled(L"InstallNow"));

    ASSERT_TRUE(m_driver.Click(kMain, L"CustomInstall"));
    ASSERT_TRUE(m_driver.Click(kMain, L"chkExperience"));
    // The first click clears the box, which starts checked, so the flag turns false; the second
    // click turns it back to true.
    EXPECT_FALSE(State()->GetExperience());
    ASSERT_TRUE(m_driver.Click(kMain, L"chkExperience"));
    EXPECT_TRUE(State()->GetExperience());
}

// Whitespace around the typed text is trimmed, and separators are made uniform and deduplicated.
// The product name is appended unless it is already the last part: that match ignores case on
// Windows but not elsewhere. Paths that are not full are refused.
TEST_F(CMainWindowTest, InstallNowStoresANormalisedAbsoluteFolderAndRefusesOthers) {
    struct Case {
        const wchar_t* typed;
        const wchar_t* stored;  // null: refused, the window stays
    };
#ifdef _WIN32
    const Case cases[] = {
        {L"  C:\\data\\apps\\  ", L"C:\\data\\apps\\Vantorel Movelo"},
        {L"\tC:/data\\apps//\n", L"C:\\data\\apps\\Vantorel Movelo"},
        {L"C:\\data\\Vantorel Movelo\\", L"C:\\data\\Vantorel Movelo"},
        {L"C:\\data\\Vantorel Movelo 2", L"C:\\data\\Vantorel Movelo 2\\Vantorel Movelo"},
        {L"C:\\data\\VANTOREL movelo", L"C:\\data\\VANTOREL movelo"},  // names ignore case here
        {L"D:\\", L"D:\\Vantorel Movelo"},
        {L"\\\\server\\share", L"\\\\server\\share\\Vantorel Movelo"},
        {L"relative\\folder", nullptr},
        {L"\\data\\apps", nullptr},  // no drive
        {L"C:", nullptr},
        {L"//", nullptr},
        {L"   ", nullptr},
    };
#else
    const Case cases[] = {
        {L"  /data/apps/  ", L"/data/apps/Vantorel Movelo"},
        {L"\t/data\\apps//\n", L"/data/apps/Vantorel Movelo"},
        {L"/data/Vantorel Movelo/", L"/data/Vantorel Movelo"},
        {L"/data/Vantorel Movelo 2", L"/data/Vantorel Movelo 2/Vantorel Movelo"},
        {L"/data/VANTOREL movelo", L"/data/VANTOREL movelo/Vantorel Movelo"},  // another folder here
        {L"//", L"/Vantorel Movelo"},
        {L"relative/folder", nullptr},
        {L"/", nullptr},
        {L"   ", nullptr},
        {L"\\\\server\\share", nullptr},
    };
#endif
    for (const Case& c : cases) {
        const std::string label = platform::WideToUtf8(c.typed);
        // Sentinel values. After a refusal, both must still be present to show that the window
        // touched neither.
        State()->SetResult(7);
        State()->SetInstallDir(L"unchanged");
        ASSERT_NE(Open(), nullptr);
        SetText(L"filepathedit", c.typed);
        // Set again after Open, because opening the window already stores the proposed default
        // folder in the install state.
        State()->SetInstallDir(L"unchanged");
        // Read before the click, because an accepted folder closes the window; the saved position
        // is compared with this rectangle.
        const std::optional<RECT> rc = m_driver.GetWindowRect(kMain);
        ASSERT_TRUE(m_driver.Click(kMain, L"InstallNow")) << label;
        if (c.stored == nullptr) {
            EXPECT_NE(m_driver.FindWindow(kMain), nullptr) << label;
            EXPECT_TRUE(Visible(L"FolderMessage")) << label;
            EXPECT_EQ(State()->GetInstallDir(), L"unchanged") << label;
            EXPECT_EQ(State()->GetResult(), 7) << label;
            // A refused case leaves the window open. It is destroyed here so the next case's Open
            // is the only main window.
            Ui([] { ::DestroyWindow(::FindWindowW(kMain, nullptr)); });
            continue;
        }
        EXPECT_EQ(m_driver.FindWindow(kMain), nullptr) << label;
        EXPECT_EQ(State()->GetInstallDir(), c.stored) << label;
        // An accepted folder replaces the sentinel 7 with 1 and closes the window.
        EXPECT_EQ(State()->GetResult(), 1) << label;
        ASSERT_TRUE(rc.has_value());
        EXPECT_EQ(State()->GetSavedWindowPos().x, rc->left) << label;
        EXPECT_EQ(State()->GetSavedWindowPos().y, rc->top) << label;
    }
}

// "apps/movelo" has no root, so Install Now refuses it. The message then follows each language
// change, and it vanishes once the text is a full path, whether typed or chosen.
TEST_F(CMainWindowTest, ARefusedFolderIsExplainedBesideTheFieldInTheChosenLanguageUntilCorrected) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_FALSE(Visible(L"FolderMessage"));
    SetText(L"filepathedit", L"apps/movelo");
    // The custom-install area is closed: it opens to show the field and why it was refused.
    ASSERT_TRUE(m_driver.Click(kMain, L"InstallNow"));
    EXPECT_NE(m_driver.FindWindow(kMain), nullptr);
    EXPECT_TRUE(Visible(L"customHorizeontalLayout"));
    EXPECT_TRUE(Visible(L"FolderMessage"));
    struct Case {
        const wchar_t* code;
        const wchar_t* message;
    };
    // The example is a full path of this platform.
    const std::wstring example = kFullPathExample;
    for (const Case c : {Case{L"de", L"Bitte einen vollständigen Pfad angeben, z. B. {folder}."},
                         Case{L"ja", L"フォルダーは {folder} のような完全なパスで指定してください。"},
                         Case{L"fr", L"Le dossier doit être un chemin complet, par exemple {folder}."},
                         Case{L"en", L"The folder must be a full path, such as {folder}."}}) {
        PickLanguage(c.code);
        std::wstring expected = c.message;
        // Eight is the length of "{folder}". In English on non-Windows, the expected text becomes
        // "The folder must be a full path, such as /opt."
        expected.replace(expected.find(L"{folder}"), 8, example);
        EXPECT_EQ(Text(L"FolderMessage"), expected) << platform::WideToUtf8(c.code);
        // One screenshot per language, named by code, e.g. "main_folder_message_ja.png".
        const std::string file = "main_folder_message_" + platform::WideToUtf8(c.code) + ".png";
        EXPECT_TRUE(m_driver.Screenshot(kMain, (ScreenshotDir() / file).string()));
    }
    // In every language of the list the whole message fits in its place (an end cut off would
    // cut off the example) and stays clear of the field's title.
    const auto combo = [] {
        return static_cast<CComboUI*>(
            toolkit::CTestDriver::ControlOf(::FindWindowW(kMain, nullptr), L"Languagecombo"));
    };
    // Counts the list items in the window. The loop below checks the message layout in every
    // listed language, not just the four above.
    const int languages = Ui([&combo] { return combo()->GetCount(); });
    ASSERT_GE(languages, 8);
    for (int i = 0; i < languages; ++i) {
        // Each item's code is read on the UI thread before the language is picked, so the loop
        // follows the list's current order.
        const std::wstring code = Ui([&combo, i] { return combo()->GetItemAt(i)->GetUserData(); });
        PickLanguage(code);
        Ui([&code] {
            HWND hWnd = ::FindWindowW(kMain, nullptr);
            CPaintManagerUI* pm = toolkit::CTestDriver::ManagerOf(hWnd);
            CControlUI* message = toolkit::CTestDriver::ControlOf(hWnd, L"FolderMessage");
            CControlUI* title = toolkit::CTestDriver::ControlOf(hWnd, L"InstallationPath");
            // The message and the field title are measured in the same font index, so their widths
            // can be compared.
            const int font = 1;  // both, as the layout gives them
            const SIZE messageSize = CMainWindow::MeasureText(pm->GetPaintDC(), pm, message->GetText(), font);
            const SIZE titleSize = CMainWindow::MeasureText(pm->GetPaintDC(), pm, title->GetText(), font);
            const RECT rcMessage = message->GetPos(), rcTitle = title->GetPos();
            // The message text must fit the width of its rectangle, or its end, where the example
            // sits, would be cut.
            EXPECT_LE(messageSize.cx, rcMessage.right - rcMessage.left) << platform::WideToUtf8(code);
            // Treats the message text as ending at its right edge. The title's end must lie
            // strictly left of where the message text then starts.
            EXPECT_LT(rcTitle.left + titleSize.cx, rcMessage.right - messageSize.cx)
                << platform::WideToUtf8(code);
        });
    }
    // Switches back to English so that what follows runs in the starting language.
    PickLanguage(L"en");

    // The field has the focus: typing that leaves the folder relative keeps the message, a root
    // in front takes it away.
#ifdef _WIN32
    const std::wstring root = L"C:\\", stored = L"C:\\srv\\apps",
                       storedWithProduct = L"C:\\srv\\apps\\Vantorel Movelo";
#else
    const std::wstring root = L"/", stored = L"/srv/apps", storedWithProduct = L"/srv/apps/Vantorel Movelo";
#endif
    // The focus goes to the field so that Type and PressKey reach it. The message then reacts to
    // each edit, with no further click on Install Now.
    Ui([] { toolkit::CTestDriver::ControlOf(::FindWindowW(kMain, nullptr), L"filepathedit")->SetFocus(); });
    // Appending "2" gives "apps/movelo2", which is still relative, so the message stays.
    ASSERT_TRUE(m_driver.Type(kMain, L"2"));
    EXPECT_TRUE(Visible(L"FolderMessage"));
    // Home moves the caret to the start, so the typed root goes in front of the text and makes it
    // a full path.
    ASSERT_TRUE(m_driver.PressKey(kMain, VK_HOME));
    ASSERT_TRUE(m_driver.Type(kMain, root));
    EXPECT_EQ(Text(L"filepathedit"), root + L"apps/movelo2");
    EXPECT_FALSE(Visible(L"FolderMessage"));

    // Refused again, then corrected through the folder button.
    SetText(L"filepathedit", L"");
    // An empty field is refused, so the message shows again.
    ASSERT_TRUE(m_driver.Click(kMain, L"InstallNow"));
    EXPECT_TRUE(Visible(L"FolderMessage"));
    // The fake folder chooser returns this folder on the next button click. Choosing it puts a
    // full path in the field and clears the message.
    m_chooser->m_strAnswer = stored;
    ASSERT_TRUE(m_driver.Click(kMain, L"filepathbtn"));
    EXPECT_FALSE(Visible(L"FolderMessage"));
    ASSERT_TRUE(m_driver.Click(kMain, L"InstallNow"));
    // The chosen folder has the product name appended on storing, which gives storedWithProduct.
    EXPECT_EQ(m_driver.FindWindow(kMain), nullptr);
    EXPECT_EQ(State()->GetInstallDir(), storedWithProduct);
}

// The close button opens a quit dialog. Three ways out (its Cancel button, its own close button
// and Alt+F4 on it) leave the main window and its folder text untouched; only Quit ends it.
TEST_F(CMainWindowTest, TheCloseButtonAsksAndOnlyYesEndsTheWindowWithoutAnInstallRequest) {
    ASSERT_NE(Open(), nullptr);
    SetText(L"filepathedit", L"/my/choice");
    for (const wchar_t* answer : {L"Cancelbtn", L"closebtn", L"Alt+F4"}) {
        // Set to 1 on every pass. The final check of 0 then proves that the Quit button reset the
        // result code.
        State()->SetResult(1);  // whatever the code was, only "Yes" quits
        ASSERT_TRUE(m_driver.Click(kMain, L"closebtn"));
        ASSERT_NE(m_driver.FindWindow(L"CQuitDialog"), nullptr);
        // Runs through the driver, so the main window's enabled state is read while the dialog is
        // still up.
        EXPECT_FALSE(m_driver.Call([] { return ::IsWindowEnabled(::FindWindowW(kMain, nullptr)) != FALSE; }))
            << "the main window takes no input while the dialog is up";
        if (std::wstring(answer) == L"Alt+F4") {
            ASSERT_TRUE(m_driver.PressKey(L"CQuitDialog", VK_F4, CInputEvent::kAlt));
        } else {
            ASSERT_TRUE(m_driver.Click(L"CQuitDialog", answer));
        }
        EXPECT_EQ(m_driver.FindWindow(L"CQuitDialog"), nullptr);
        ASSERT_NE(m_driver.FindWindow(kMain), nullptr) << platform::WideToUtf8(answer);
        EXPECT_EQ(Text(L"filepathedit"), L"/my/choice");
    }
    // Counts the message-loop quits, so that the single extra quit caused by destroying the main
    // window can be told apart.
    const int quitsBefore = m_driver.QuitCount();
    ASSERT_TRUE(m_driver.Click(kMain, L"closebtn"));
    ASSERT_TRUE(m_driver.Click(L"CQuitDialog", L"Quitbtn"));
    EXPECT_EQ(m_driver.FindWindow(kMain), nullptr);
    EXPECT_EQ(State()->GetResult(), 0);
    EXPECT_EQ(m_driver.QuitCount(), quitsBefore + 1) << "WM_DESTROY ends the message loop";
}

TEST_F(CMainWindowTest, AltF4EndsTheWindowAtOnceWithoutAskingAndWithoutAnInstallRequest) {
    ASSERT_NE(Open(), nullptr);
    // 5 stands in for any leftover code. Alt+F4 on the main window skips the quit dialog and still
    // resets the code to 0.
    State()->SetResult(5);
    ASSERT_TRUE(m_driver.PressKey(kMain, VK_F4, CInputEvent::kAlt));
    EXPECT_EQ(m_driver.FindWindow(L"CQuitDialog"), nullptr);
    EXPECT_EQ(m_driver.FindWindow(kMain), nullptr);
    EXPECT_EQ(State()->GetResult(), 0);
    EXPECT_GE(m_driver.QuitCount(), 1);
}

// Opening the custom area makes the window taller by kCustomAreaHeight. The top-left corner stays
// put and the background switches to the large image; a second click undoes all three.
TEST_F(CMainWindowTest, TheCustomAreaGrowsTheWindowWithTheBigBackgroundAndBack) {
    ASSERT_NE(Open(), nullptr);
    const RECT before = m_driver.GetWindowRect(kMain).value();
    auto background = [this] {
        return Ui([] {
            return toolkit::CTestDriver::ControlOf(::FindWindowW(kMain, nullptr),
                                                   L"VerticalLayout_background")
                ->GetBkImage();
        });
    };
    ASSERT_TRUE(m_driver.Click(kMain, L"CustomInstall"));
    RECT rc = m_driver.GetWindowRect(kMain).value();
    EXPECT_TRUE(Visible(L"customHorizeontalLayout"));
    // For example, a window 400 high and a custom area 120 high give 520. Only the bottom edge
    // moves.
    EXPECT_EQ(rc.bottom - rc.top, before.bottom - before.top + CMainWindow::kCustomAreaHeight);
    EXPECT_EQ(rc.left, before.left);
    EXPECT_EQ(rc.top, before.top);
    EXPECT_EQ(background(), L"file='Main_Big.png'");
    EXPECT_TRUE(Visible(L"filepathedit"));
    // The field's position is in client coordinates, so it is compared with the window's height,
    // not with its screen bottom.
    const RECT edit = m_driver.GetPos(kMain, L"filepathedit").value();
    EXPECT_LE(edit.bottom, rc.bottom - rc.top) << "the folder field lies inside the grown window";

    // The second click closes the area and restores both the first height and the small
    // background.
    ASSERT_TRUE(m_driver.Click(kMain, L"CustomInstall"));
    rc = m_driver.GetWindowRect(kMain).value();
    EXPECT_FALSE(Visible(L"customHorizeontalLayout"));
    EXPECT_EQ(rc.bottom - rc.top, before.bottom - before.top);
    EXPECT_EQ(background(), L"file='Main.png'");
}

// The folder button only changes the field's text. The install state keeps the folder read at
// start until Install Now stores one.
TEST_F(CMainWindowTest, TheFolderButtonShowsTheChosenFolderWithoutStoringIt) {
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(m_driver.Click(kMain, L"CustomInstall"));
    const std::wstring initial = Text(L"filepathedit");
    struct Case {
        const wchar_t* chosen;  // empty: cancelled
        const wchar_t* shown;
    };
#ifdef _WIN32
    // An empty answer stands for a cancelled chooser, so the field keeps the initial folder. Other
    // answers follow the product-folder rule.
    const Case cases[] = {{L"", initial.c_str()},
                          {L"E:\\media\\disk\\", L"E:\\media\\disk\\Vantorel Movelo"},
                          {L"E:\\media\\disk", L"E:\\media\\disk\\Vantorel Movelo"},
                          {L"E:\\", L"E:\\Vantorel Movelo"},
                          {L"E:\\media\\Vantorel Movelo", L"E:\\media\\Vantorel Movelo"}};
#else
    const Case cases[] = {{L"", initial.c_str()},
                          {L"/media/disk/", L"/media/disk/Vantorel Movelo"},
                          {L"/media/disk", L"/media/disk/Vantorel Movelo"},
                          {L"/media/Vantorel Movelo", L"/media/Vantorel Movelo"}};
#endif
    // The chooser's answer is written on the UI thread before each click that asks for it.
    for (const Case c : cases) {
        Ui([&] { m_chooser->m_strAnswer = c.chosen; });
        ASSERT_TRUE(m_driver.Click(kMain, L"filepathbtn"));
        EXPECT_EQ(Text(L"filepathedit"), c.shown) << platform::WideToUtf8(c.chosen);
        EXPECT_EQ(State()->GetInstallDir(), initial);
    }
    // The chooser is opened with a title in the current language. Picking German changes it to the
    // catalogue's text.
    EXPECT_EQ(Ui([&] { return m_chooser->m_strTitle; }), L"Select the path:");

    PickLanguage(L"de");
    // A cleared answer is a cancel, so this click only refreshes the title and leaves the field as
    // it is.
    Ui([&] { m_chooser->m_strAnswer.clear(); });
    ASSERT_TRUE(m_driver.Click(kMain, L"filepathbtn"));
    EXPECT_EQ(Ui([&] { return m_chooser->m_strTitle; }), L"Zielordner auswählen:");
}

// Each link sends the language current at the time of the click and the edition as query
// parameters. The licence is clicked in English and the privacy link after switching to Japanese;
// the fake opener records both in that order.
TEST_F(CMainWindowTest, LinksOpenWithTheLanguageAndEditionAppended) {
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(m_driver.Click(kMain, L"LicenseClick"));
    PickLanguage(L"ja");
    ASSERT_TRUE(m_driver.Click(kMain, L"PrivacyClick"));
    EXPECT_EQ(
        m_opener->Described(),
        (std::vector<std::wstring>{L"address https://www.vantorel.com/movelo/license?lang=en&edition=3.0",
                                   L"address https://www.vantorel.com/movelo/privacy?lang=ja&edition=3.0"}));
    EXPECT_NE(m_driver.FindWindow(kMain), nullptr) << "a link does not drag or close the window";
}

// Opens nothing, as the elevated installer's opener when the desktop's shell cannot be reached.
class CFailingShellOpen : public IShellOpen {
public:
    // Every call reports failure, so each link click goes down the path for an address that could
    // not be opened.
    bool OpenAddress(const std::wstring&, int) override { return false; }
    bool StartProgram(const std::wstring&, const std::wstring&, int) override { return false; }
    bool OpenFolder(const std::wstring&, int) override { return false; }
};

// A link the desktop could not open is given to the person to copy: the address as it would have
// gone to the browser, selected in a read-only field, and the main window as it was afterwards.
TEST_F(CMainWindowTest, ALinkTheDesktopCannotOpenIsShownSelectedToCopy) {
    // The failing opener replaces the fake one after Open, so only link clicks from now on use it.
    ASSERT_NE(Open(), nullptr);
    SetShellOpener(std::make_shared<CFailingShellOpen>());
    // Set to 0 so that the check after the dialog closes shows the dialog's Quit button did not
    // write the main window's result.
    State()->SetResult(0);
    ASSERT_TRUE(m_driver.Click(kMain, L"PrivacyClick"));
    ASSERT_NE(m_driver.FindWindow(L"ManualOpenDialog"), nullptr);
    const auto field = [] {
        return static_cast<CEditUI*>(
            toolkit::CTestDriver::ControlOf(::FindWindowW(L"ManualOpenDialog", nullptr), L"OpenTarget"));
    };
    Ui([&] {
        ASSERT_NE(field(), nullptr);
        EXPECT_EQ(field()->GetText(), L"https://www.vantorel.com/movelo/privacy?lang=en&edition=3.0");
        EXPECT_TRUE(field()->IsReadOnly());
        // The whole address is selected, so a single copy takes all of it.
        EXPECT_EQ(field()->GetSelText(), field()->GetText()) << "ready to copy";
        EXPECT_EQ(toolkit::CTestDriver::ControlOf(::FindWindowW(L"ManualOpenDialog", nullptr), L"Tipstext")
                      ->GetText(),
                  L"Your browser could not be opened from here. Copy this address into it:");
    });
    EXPECT_TRUE(m_driver.Screenshot(L"ManualOpenDialog", (ScreenshotDir() / "manual_open.png").string()));
    // The dialog's Quit button closes only the dialog; the main window stays.
    ASSERT_TRUE(m_driver.Click(L"ManualOpenDialog", L"Quitbtn"));
    EXPECT_EQ(m_driver.FindWindow(L"ManualOpenDialog"), nullptr);
    ASSERT_NE(m_driver.FindWindow(kMain), nullptr);
    EXPECT_EQ(State()->GetResult(), 0) << "the dialog's answer is not the main window's";

    // In German, the words are the catalogue's.
    PickLanguage(L"de");
    // After picking German, both the address's lang value and the tip text follow the new
    // language.
    ASSERT_TRUE(m_driver.Click(kMain, L"LicenseClick"));
    ASSERT_NE(m_driver.FindWindow(L"ManualOpenDialog"), nullptr);
    Ui([&] {
        EXPECT_EQ(field()->GetText(), L"https://www.vantorel.com/movelo/license?lang=de&edition=3.0");
        EXPECT_EQ(
            toolkit::CTestDriver::ControlOf(::FindWindowW(L"ManualOpenDialog", nullptr), L"Tipstext")
                ->GetText(),
            L"Ihr Browser konnte von hier aus nicht geöffnet werden. Kopieren Sie diese Adresse hinein:");
    });
    // Escape also closes the dialog.
    ASSERT_TRUE(m_driver.PressKey(L"ManualOpenDialog", VK_ESCAPE, 0));
    EXPECT_EQ(m_driver.FindWindow(L"ManualOpenDialog"), nullptr);
}

// Both link bases in Config.ini are replaced: one with a program path, one with a file address.
// Neither reaches the opener.
TEST_F(CMainWindowTest, LinksThatAreNoWebAddressesAreNotOpened) {
    // An owner's mistake or a changed Config.ini: a program path and a local file as link bases.
    std::string config = testsupport::ReadFile(SkinDir() / "Config.ini");
    // Each pair is a key of Config.ini and the value that replaces the rest of its line.
    for (const auto& [key, base] :
         {std::pair<std::string, std::string>{"license_link_http=", "/usr/bin/xterm?"},
          {"privacy_link_http=", "file:///etc/passwd?lang="}}) {
        const size_t at = config.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        // Replaces everything from the end of the key up to the line's newline. If the key is on
        // the last line with no newline, the npos-based length runs to the end of the text.
        config.replace(at + key.size(), config.find('\n', at) - at - key.size(), base);
    }
    // The edited file is written back before the state is reset and the config read again below.
    testsupport::WriteFile(SkinDir() / "Config.ini", config);
    Ui([this] {
        // Clears the process state and then reads the edited file, so the new link bases are in
        // force before the window opens.
        testsupport::ResetProcessState();
        CInstallPublic::Instance()->ReadConfig(ProgramFolder());
    });
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(m_driver.Click(kMain, L"LicenseClick"));
    ASSERT_TRUE(m_driver.Click(kMain, L"PrivacyClick"));
    // Neither click reached the opener, and the window stayed open.
    EXPECT_TRUE(m_opener->Opened().empty());
    EXPECT_NE(m_driver.FindWindow(kMain), nullptr);
}

// Each licence-line text is as wide as its text plus the gap, and they follow each other in the
// order given.
void ExpectLicenceChain(toolkit::CTestDriver& driver, const std::vector<const wchar_t*>& order, int left) {
    // Runs on the UI thread. Each control is measured in the font the window uses for it: the link
    // font for the two links, the word font for the rest.
    driver.Call([&] {
        HWND hWnd = ::FindWindowW(kMain, nullptr);
        CPaintManagerUI* pm = toolkit::CTestDriver::ManagerOf(hWnd);
        int expectedLeft = left;
        for (const wchar_t* name : order) {
            CControlUI* control = toolkit::CTestDriver::ControlOf(hWnd, name);
            const bool link = std::wstring(name) == L"LicenseClick" || std::wstring(name) == L"PrivacyClick";
            const SIZE size =
                CMainWindow::MeasureText(pm->GetPaintDC(), pm, control->GetText(),
                                         link ? CMainWindow::kLinkFont : CMainWindow::kWordFont);
            const RECT rc = control->GetPos();
            EXPECT_GT(size.cx, 0) << platform::WideToUtf8(name);
            EXPECT_EQ(rc.left, expectedLeft) << platform::WideToUtf8(name);
            // With a start of 40, a text 100 wide and a gap g, a control spans 40 to 140 + g, and
            // the next one must start there.
            EXPECT_EQ(rc.right - rc.left, size.cx + CMainWindow::kLicenceGap) << platform::WideToUtf8(name);
            expectedLeft = rc.right;
        }
        RECT client;
        ::GetClientRect(hWnd, &client);
        // The end of the last control must lie more than 20 pixels inside the client area.
        EXPECT_LT(expectedLeft, client.right - 20) << "the licence line fits the window";
    });
}

// Japanese puts the links before the words. Every other language tested uses the words-first
// order. Each chain starts at the same left edge, taken from the English layout.
TEST_F(CMainWindowTest, TheLicenceLineReadsLinkFirstInJapaneseAndWordsFirstElsewhere) {
    ASSERT_NE(Open(), nullptr);
    // Read once in English and reused for every order, so a language switch must not shift the
    // line's start.
    const int left = m_driver.GetPos(kMain, L"LicenseTps")->left;
    ExpectLicenceChain(m_driver, {L"LicenseTps", L"LicenseClick", L"LicenseAnd", L"PrivacyClick"}, left);

    PickLanguage(L"ja");
    EXPECT_EQ(State()->GetLanguage(), L"ja");
    EXPECT_EQ(Text(L"LicenseClick"), L"使用許諾契約");
    EXPECT_EQ(Text(L"LicenseTps"), L"を読み、同意します");
    // Same start, new order: the links first, "LicenseTps" last.
    ExpectLicenceChain(m_driver, {L"LicenseClick", L"LicenseAnd", L"PrivacyClick", L"LicenseTps"}, left);

    // Back from Japanese, and on to the longest translations: the words-first order, re-measured.
    for (const wchar_t* code : {L"en", L"ru", L"fr", L"de"}) {
        // Each language is re-measured after the switch, so longer translations must still chain
        // without overlap and fit the window.
        PickLanguage(code);
        EXPECT_EQ(State()->GetLanguage(), code);
        ExpectLicenceChain(m_driver, {L"LicenseTps", L"LicenseClick", L"LicenseAnd", L"PrivacyClick"}, left);
    }
    // The loop ends on German, so this reads the German privacy link text.
    EXPECT_EQ(Text(L"PrivacyClick"), L"Datenschutzerklärung");
}

// A table with an entry for "zh" and one with an empty code. The empty entry is not listed.
// Picking "zh" keeps the language in force, and an empty code keeps the current catalogue.
TEST_F(CMainWindowTest, ZhIsNeverAppliedAndAnEmptyCodeKeepsTheCatalogue) {
    // Writes a table with a "Language" header and name=code lines. "Leer" has an empty code.
    testsupport::WriteFile(SkinDir() / "Language.ini",
                           "Language\r\nEnglish=en\r\n日本語=ja\r\n中文=zh\r\nLeer=\r\n");
    ASSERT_NE(Open(), nullptr);
    const std::vector<std::wstring> codes = Ui([] {
        auto* combo = static_cast<CComboUI*>(
            toolkit::CTestDriver::ControlOf(::FindWindowW(kMain, nullptr), L"Languagecombo"));
        std::vector<std::wstring> list;
        for (int i = 0; i < combo->GetCount(); ++i) list.push_back(combo->GetItemAt(i)->GetUserData());
        return list;
    });
    // Counts empty codes among the items' user data; there must be none.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), L""), 0) << "an entry without a code is not listed";

    PickLanguage(L"ja");
    PickLanguage(L"zh");
    // "zh" is listed but not applied: both the language code and the texts stay Japanese.
    EXPECT_EQ(State()->GetLanguage(), L"ja");
    EXPECT_EQ(Text(L"InstallNow"), L"今すぐインストール");

    // The locale query failed: the catalogue stays, the texts are translated again, the code is empty.
    Ui([&] { m_pWindow->ApplyLanguage(""); });
    EXPECT_EQ(State()->GetLanguage(), L"");
    EXPECT_EQ(Text(L"InstallNow"), L"今すぐインストール");
}

// For a given code, the list shows that language's name first and each language exactly once.
TEST_F(CMainWindowTest, TheListPutsTheCurrentLanguageFirstAndNamesEachLanguageOnce) {
    ASSERT_NE(Open(), nullptr);
    // English (from the layout) and every other entry of the table that has a code.
    const size_t expectedCount = Ui([] {
        size_t count = 1;
        for (const auto& [name, code] : CLanguageManager::Instance()->GetLanguages()) {
            if (!code.empty() && name != L"English") ++count;
        }
        return count;
    });
    for (const char* code : {"de", "ru", "en", "xx"}) {
        const std::vector<std::wstring> names = Ui([&] {
            auto* combo = static_cast<CComboUI*>(
                toolkit::CTestDriver::ControlOf(::FindWindowW(kMain, nullptr), L"Languagecombo"));
            // Rebuilds the list as the layout has it (English only) before each fill, so every
            // code starts from the same list.
            combo->RemoveAll();
            auto* english = new CListLabelElementUI();  // the layout's own first item
            english->SetText(L"English");
            english->SetUserData(L"en");
            combo->Add(english);
            // Fills the list for this code. The checks below expect that language's name first,
            // then every other language once.
            m_pWindow->FillLanguageCombo(code);
            std::vector<std::wstring> list;
            for (int i = 0; i < combo->GetCount(); ++i) list.push_back(combo->GetItemAt(i)->GetText());
            return list;
        });
        // "de" and "ru" lead with their own names. "en" and the unknown "xx" both leave English
        // first.
        const std::wstring first = std::string(code) == "de"   ? L"Deutsch"
                                   : std::string(code) == "ru" ? L"Русский"
                                                               : L"English";
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.front(), first) << code;
        EXPECT_EQ(std::set<std::wstring>(names.begin(), names.end()).size(), names.size()) << code;
        EXPECT_EQ(names.size(), expectedCount) << code;
    }
}

// Dragging on the licence text leaves the window in place. Dragging on the bottom row moves it by
// the drag's offset, and dragging on the product name moves it back.
TEST_F(CMainWindowTest, ATextDoesNotDragTheWindowButTheBackgroundAndBottomRowsDo) {
    ASSERT_NE(Open(), nullptr);
    const RECT start = m_driver.GetWindowRect(kMain).value();
    const RECT tps = m_driver.GetPos(kMain, L"LicenseTps").value();
    // The drag starts 3 pixels inside the left end of the licence words, at their vertical middle.
    ASSERT_TRUE(m_driver.Drag(kMain, POINT{tps.left + 3, (tps.top + tps.bottom) / 2}, 40, 30));
    EXPECT_EQ(m_driver.GetWindowRect(kMain)->left, start.left);
    EXPECT_EQ(m_driver.GetWindowRect(kMain)->top, start.top);

    const int height = start.bottom - start.top;
    // This point lies 3 pixels above the bottom of the window, near its left edge. The window must
    // move by exactly 40 and 30.
    ASSERT_TRUE(m_driver.Drag(kMain, POINT{20, height - 3}, 40, 30));
    EXPECT_EQ(m_driver.GetWindowRect(kMain)->left, start.left + 40);
    EXPECT_EQ(m_driver.GetWindowRect(kMain)->top, start.top + 30);

    // The drag reverses the earlier move, so the left edge returns to where it started.
    ASSERT_TRUE(m_driver.Drag(kMain, POINT{325, 180}, -40, -30));  // the product name on the hero
    EXPECT_EQ(m_driver.GetWindowRect(kMain)->left, start.left);
}

TEST_F(CMainWindowTest, TheMinimiseButtonMinimises) {
    HWND hWnd = Open();
    ASSERT_NE(hWnd, nullptr);
    ASSERT_TRUE(m_driver.Click(kMain, L"minbtn"));
    // Checked on the UI thread. IsIconic is true for a minimised window.
    EXPECT_TRUE(Ui([hWnd] { return ::IsIconic(hWnd) != FALSE; }));
}

// Screenshots for a person to look at, with the custom area open in the languages with the
// longest texts.
TEST_F(CMainWindowTest, Screenshots) {
    // Each shot is named by its language code, e.g. "main_de.png" and "main_custom_de.png".
    ASSERT_NE(Open(), nullptr);
    const fs::path dir = ScreenshotDir();
    for (const wchar_t* code : {L"en", L"de", L"ja", L"fr", L"ru", L"zh-CN"}) {
        PickLanguage(code);
        const std::string name = platform::WideToUtf8(code);
        EXPECT_TRUE(m_driver.Screenshot(kMain, (dir / ("main_" + name + ".png")).string()));
    }
    // The second series is taken with the custom area open.
    ASSERT_TRUE(m_driver.Click(kMain, L"CustomInstall"));
    for (const wchar_t* code : {L"en", L"de", L"ja", L"ru"}) {
        PickLanguage(code);
        const std::string name = platform::WideToUtf8(code);
        EXPECT_TRUE(m_driver.Screenshot(kMain, (dir / ("main_custom_" + name + ".png")).string()));
    }
    // Clears the licence box, so this shot shows Install Now disabled.
    ASSERT_TRUE(m_driver.Click(kMain, L"chkOption"));
    EXPECT_TRUE(m_driver.Screenshot(kMain, (dir / "main_licence_unchecked.png").string()));
    // The final shot is taken right after a click on the language list.
    ASSERT_TRUE(m_driver.Click(kMain, L"Languagecombo"));
    EXPECT_TRUE(m_driver.Screenshot(kMain, (dir / "main_language_list.png").string()));
}

}  // namespace
}  // namespace uitest
