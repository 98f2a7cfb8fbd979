// The installer's windows as the desktop sees them: the titles it shows (translated, with the
// product's name), dialogs owned by the window they ask over, a name for every control a screen
// reader meets, and the main window and dialogs (the folder dialog among them) at screen scales
// 1 and 2, where the same controls are found at twice the coordinates; the scale comes from the
// administrator's "ui_scale" setting, read by start-up. Screenshots at both scales go to screenshots/scale/.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "AccessibleNames.h"
#include "DialogOpener.h"
#include "MainWindowTestSupport.h"
#include "app/Startup.h"
#include "i18n/LanguageManager.h"
#include "platform/InstallLog.h"
#include "toolkit/PngFile.h"
#include "toolkit/UiScale.h"
#include "ui/CloseDialog.h"
#include "ui/FolderDialog.h"
#include "ui/InstallCheckDialog.h"
#include "ui/MainWindow.h"
#include "ui/QuitDialog.h"
#include "ui/WindowTitles.h"

namespace uitest {
namespace {

using namespace DuiLib;

const wchar_t* const kMain = CMainWindow::kClassName;

int Channel(std::uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// Colours alike within a tolerance: the same control drawn at another scale differs only where
// edges and text are smoothed.
bool Alike(std::uint32_t a, std::uint32_t b, int tolerance = 24) {
    for (int shift : {0, 8, 16, 24}) {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
    }
    return true;
}

std::wstring TitleOf(HWND hWnd) {
    wchar_t buffer[256] = {};
    ::GetWindowTextW(hWnd, buffer, static_cast<int>(std::size(buffer)));
    return buffer;
}

struct CDialogKind {
    const char* name;
    const wchar_t* className;
    const wchar_t* titleKey;
    std::function<int(HWND)> open;
};

class CScreenScaleTest : public CSkinnedWindowTest {
protected:
    void TearDown() override {
        CloseOpener();
        // Start-up opened the install log in the scratch profile; Windows does not remove a
        // folder that holds an open file.
        platform::CloseInstallLog();
        CSkinnedWindowTest::TearDown();
        toolkit::SetScaleOverride(0);  // no window is left: the next test gets the display's scale
    }

    // Sets the administrator's "ui_scale" (empty: the desktop's scale).
    void SetScaleSetting(const std::string& value) { m_platform.SetAdminSettings({{"ui_scale", value}}); }

    // Starts the UI thread as the program does (start-up reads its settings), then opens the main
    // window as start-up does and lets its language timer run.
    HWND StartAndOpenMain() {
        StartDriver([this] {
            testsupport::ResetProcessState();
            CStartup startup(ProgramFolder());
            startup.Prepare();
        });
        HWND hWnd = Ui([this] {
            auto* window = new CMainWindow(ProgramFolder());
            if (window->Create(nullptr, CMainWindow::kTitle, kSkinnedWindowStyle, 0, 0, 0,
                               CMainWindow::kCreateWidth, CMainWindow::kCreateHeight) == nullptr) {
                return HWND{};
            }
            window->CenterWindow();
            window->ShowWindow(true, true);
            return window->GetHWND();
        });
        m_driver.AdvanceTime(CMainWindow::kSelectLanguageDelayMs);
        return hWnd;
    }

    void UseLanguage(const char* code) {
        Ui([&] {
            CLanguageManager::Instance()->UseCatalogue(code,
                                                       CLanguageManager::CatalogueRoot(ProgramFolder()));
        });
    }

    // The language picked in the main window's list, as a person picks it: the window follows.
    void PickLanguage(const char* code) {
        UseLanguage(code);
        Ui([&] {
            auto* combo = static_cast<CComboUI*>(
                toolkit::CTestDriver::ControlOf(::FindWindowW(kMain, nullptr), L"Languagecombo"));
            for (int i = 0; i < combo->GetCount(); ++i) {
                if (platform::WideToUtf8(combo->GetItemAt(i)->GetUserData()) == code)
                    combo->SelectItem(i, false);
            }
        });
    }

    // A window that opens the dialog modally from its "open" button; the dialog is up on return.
    void OpenOver(std::function<int(HWND)> open, const wchar_t* dialogClass) {
        CloseOpener();
        Ui([&] {
            m_opener = std::make_unique<COpener>(std::move(open));
            m_opener->Create(nullptr, L"opener", kSkinnedWindowStyle, 0, 100, 100, 650, 520);
        });
        ASSERT_TRUE(m_driver.Click(L"Opener", L"open"));
        ASSERT_NE(m_driver.FindWindow(dialogClass), nullptr);
    }
    void CloseOpener() { uitest::CloseOpener(m_driver, m_opener); }

    // The installer's own folder dialog over a small folder tree of the test's own, so that
    // what it lists does not depend on the machine.
    CDialogKind FolderKind() {
        const fs::path tree = m_platform.Dir() / "folders";
        for (const char* dir : {"Apps", "Documents", "Vantorel Programs"}) fs::create_directories(tree / dir);
        const std::wstring start = platform::Utf8ToWide(tree.string());
        return CDialogKind{"folder", CFolderDialog::kClassName, kFolderTitleKey, [start](HWND parent) {
                               CFolderDialog dialog;
                               std::wstring folder;
                               return dialog.Run(parent, L"Select the path:", start, folder) ? 1 : 0;
                           }};
    }

    fs::path ShotDir() {
        fs::path dir = ScreenshotDir() / "scale";
        fs::create_directories(dir);
        return dir;
    }

    std::unique_ptr<COpener> m_opener;
};

const CDialogKind kDialogs[] = {
    {"quit", L"CQuitDialog", kQuitTitleKey,
     [](HWND parent) {
         CQuitDialog dialog;
         return dialog.RunOver(parent, L"CQuitDialog");
     }},
    {"close", L"CloseDialog", kQuitTitleKey,
     [](HWND parent) {
         CCloseDialog dialog;
         return dialog.RunOver(parent, L"CCloseDialog");
     }},
    {"installcheck", L"CInstallCheckDialog", kInstallCheckTitleKey,
     [](HWND) {
         CInstallCheckDialog dialog;
         return dialog.RunCentred(L"CInstallCheckDialog");
     }},
};

TEST_F(CScreenScaleTest, WindowsAreTitledWithTheProductInTheChosenLanguageAndDialogsBelongToTheirOwner) {
    ASSERT_NE(StartAndOpenMain(), nullptr);
    for (const char* code : {"de", "ja", "en"}) {
        SCOPED_TRACE(code);
        PickLanguage(code);
        CLanguageManager* languages = CLanguageManager::Instance();
        const std::wstring main = Ui([] { return TitleOf(::FindWindowW(kMain, nullptr)); });
        EXPECT_EQ(main, Ui([&] { return languages->TranslateW(kSetupTitleKey); }));
        EXPECT_NE(main.find(L"Vantorel Movelo"), std::wstring::npos);

        ASSERT_TRUE(m_driver.Click(kMain, L"closebtn"));
        const std::wstring quit = Ui([] { return TitleOf(::FindWindowW(L"CQuitDialog", nullptr)); });
        EXPECT_EQ(quit, Ui([&] { return languages->TranslateW(kQuitTitleKey); }));
        EXPECT_NE(quit.find(L"Vantorel Movelo"), std::wstring::npos);
        EXPECT_NE(quit, main);
        EXPECT_TRUE(Ui([] {
            return ::GetWindow(::FindWindowW(L"CQuitDialog", nullptr), GW_OWNER) ==
                   ::FindWindowW(kMain, nullptr);
        }));
        ASSERT_TRUE(m_driver.Click(L"CQuitDialog", L"Cancelbtn"));

        // Dialogs opened from a window of their own: the install check (no owner) and the
        // folder dialog (owned by the window it chooses for).
        for (const CDialogKind& kind : {kDialogs[2], FolderKind()}) {
            SCOPED_TRACE(kind.name);
            OpenOver(kind.open, kind.className);
            const std::wstring title = Ui([&] { return TitleOf(::FindWindowW(kind.className, nullptr)); });
            EXPECT_EQ(title, Ui([&] { return languages->TranslateW(kind.titleKey); }));
            EXPECT_NE(title.find(L"Vantorel Movelo"), std::wstring::npos);
            EXPECT_NE(title, main);
            if (std::string(kind.name) == "folder") {
                EXPECT_TRUE(Ui([&] {
                    return ::GetWindow(::FindWindowW(kind.className, nullptr), GW_OWNER) ==
                           m_opener->GetHWND();
                }));
            }
            ASSERT_TRUE(m_driver.Click(kind.className, L"closebtn"));
        }
    }
    // Each translation differs from the English title (the catalogues carry them).
    UseLanguage("de");
    for (const wchar_t* key : {kQuitTitleKey, kFolderTitleKey}) {
        EXPECT_NE(Ui([&] { return CLanguageManager::Instance()->TranslateW(key); }), std::wstring(key));
    }
    UseLanguage("en");
}

// Every button and every control that takes the focus has a name a screen reader can say, in
// the language picked: the picture-only ones by their translated tooltips, which follow the
// language when it changes while the window is open.
TEST_F(CScreenScaleTest, EveryButtonAndFocusableControlOfEveryWindowHasATranslatedName) {
    ASSERT_NE(StartAndOpenMain(), nullptr);
    ASSERT_TRUE(m_driver.Click(kMain, L"CustomInstall"));  // its area's controls too
    auto named = [&](const wchar_t* window, const std::vector<std::wstring>& lines) {
        SCOPED_TRACE(platform::WideToUtf8(window));
        const std::wstring tree = m_driver.AccessibleTree(window).value_or(L"");
        ASSERT_FALSE(tree.empty());
        for (const std::wstring& line : UnnamedControls(tree)) ADD_FAILURE() << platform::WideToUtf8(line);
        for (const std::wstring& line : lines) {
            EXPECT_NE(tree.find(line), std::wstring::npos) << platform::WideToUtf8(line) << " in\n"
                                                           << platform::WideToUtf8(tree);
        }
    };
    // English, two others, and English again: a name translated once is translated from its
    // key again, not from the last language's words.
    for (const char* code : {"en", "de", "ja", "en"}) {
        SCOPED_TRACE(code);
        PickLanguage(code);
        const auto tr = [](const wchar_t* key) { return CLanguageManager::Instance()->TranslateW(key); };
        const auto button = [&](const wchar_t* key) {
            return L"button \"" + Ui([&] { return tr(key); }) + L"\"";
        };
        named(kMain, {button(L"Minimise"), button(L"Close"), button(L"Choose a folder")});

        ASSERT_TRUE(m_driver.Click(kMain, L"closebtn"));
        named(L"CQuitDialog", {button(L"Close")});
        ASSERT_TRUE(m_driver.Click(L"CQuitDialog", L"Cancelbtn"));

        for (const CDialogKind& kind : {kDialogs[1], kDialogs[2], FolderKind()}) {
            OpenOver(kind.open, kind.className);
            std::vector<std::wstring> lines{button(L"Close")};
            if (std::string(kind.name) == "folder") {
                for (const wchar_t* key : {L"Up one folder", L"OK", L"Cancel"}) lines.push_back(button(key));
                lines.push_back(L"edit \"" + Ui([&] { return tr(L"Folder path"); }) + L"\"");
                lines.push_back(L"list \"" + Ui([&] { return tr(L"Folders"); }) + L"\"");
            }
            named(kind.className, lines);
            ASSERT_TRUE(m_driver.Click(kind.className, L"closebtn"));
        }
        CloseOpener();
    }
}

// Places inside controls of the main window, as fractions of the control's rectangle, chosen
// away from text so that both scales show the control's own surface there.
struct CProbe {
    const wchar_t* control;
    double fx;
    double fy;
};

const CProbe kMainProbes[] = {
    {L"InstallNow", 0.05, 0.5},    {L"InstallNow", 0.95, 0.5}, {L"chkOption", 0.5, 0.5},
    {L"chkOption", 0.15, 0.15},    {L"closebtn", 0.5, 0.5},    {L"minbtn", 0.5, 0.5},
    {L"Languagecombo", 0.95, 0.5}, {L"BottomLine", 0.5, 0.5},  {L"ProductName", 0.02, 0.1},
};

const CProbe kCustomProbes[] = {
    // In the field's right padding (10 of its 520): a long folder (Windows' scratch folders) fills
    // the text area up to the padding, where 98 % fell.
    {L"filepathedit", 0.99, 0.5},
    {L"filepathbtn", 0.5, 0.2},
    {L"chkExperience", 0.5, 0.5},
    {L"CustomLine", 0.5, 0.5},
};

struct CSample {
    RECT rc;
    std::uint32_t pixel;
};

TEST_F(CScreenScaleTest,
       MainWindowAndDialogsAtScaleTwoAreTwiceAsBigWithTheSameControlsAtTwiceTheCoordinates) {
    struct CRun {
        const char* setting;
        double scale;
        std::vector<CSample> main;
        std::vector<CSample> custom;
    } runs[] = {{"", 1.0, {}, {}}, {"2", 2.0, {}, {}}};
    for (CRun& run : runs) {
        SCOPED_TRACE(run.scale);
        SetScaleSetting(run.setting);
        ASSERT_NE(StartAndOpenMain(), nullptr);
        const std::string suffix = run.scale == 1.0 ? "1x" : "2x";
        const SIZE screen = m_driver.GetScreenSize(kMain).value_or(SIZE{});
        EXPECT_EQ(screen.cx, std::lround(650 * run.scale));
        EXPECT_EQ(screen.cy, std::lround(520 * run.scale));
        const RECT layout = m_driver.GetWindowRect(kMain).value_or(RECT{});
        EXPECT_EQ(layout.right - layout.left, 650) << "window messages keep layout pixels";

        auto sample = [&](const CProbe& probe) {
            const RECT rc = m_driver.GetPos(kMain, probe.control).value_or(RECT{});
            const double x = rc.left + probe.fx * (rc.right - rc.left);
            const double y = rc.top + probe.fy * (rc.bottom - rc.top);
            return CSample{rc, m_driver.PixelAt(kMain, static_cast<int>(x * run.scale),
                                                static_cast<int>(y * run.scale))};
        };
        for (const CProbe& probe : kMainProbes) run.main.push_back(sample(probe));
        const fs::path main = ShotDir() / ("main_" + suffix + ".png");
        ASSERT_TRUE(m_driver.Screenshot(kMain, main.string()));
        auto shot = toolkit::LoadPng(main.string());
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->Width(), screen.cx);
        EXPECT_EQ(shot->Height(), screen.cy);

        ASSERT_TRUE(m_driver.Click(kMain, L"CustomInstall"));
        const SIZE grown = m_driver.GetScreenSize(kMain).value_or(SIZE{});
        EXPECT_EQ(grown.cy, std::lround((520 + CMainWindow::kCustomAreaHeight) * run.scale));
        for (const CProbe& probe : kCustomProbes) run.custom.push_back(sample(probe));
        const fs::path custom = ShotDir() / ("main_custom_" + suffix + ".png");
        ASSERT_TRUE(m_driver.Screenshot(kMain, custom.string()));
        // The grown window's corners: no white pixel where the grey area meets the outline, and
        // all four corners cut alike.
        auto grownShot = toolkit::LoadPng(custom.string());
        ASSERT_NE(grownShot, nullptr);
        const int corner = static_cast<int>(8 * run.scale);
        const int w = grownShot->Width();
        const int h = grownShot->Height();
        for (int y = 0; y < corner; ++y) {
            for (int x = 0; x < corner; ++x) {
                for (const POINT pt : {POINT{x, h - 1 - y}, POINT{w - 1 - x, h - 1 - y}}) {
                    const std::uint32_t p = grownShot->PixelAt(pt.x, pt.y);
                    EXPECT_FALSE(Channel(p, 16) >= 250 && Channel(p, 8) >= 250 && Channel(p, 0) >= 250)
                        << "white at " << pt.x << "," << pt.y;
                }
                EXPECT_EQ(Channel(grownShot->PixelAt(x, y), 24),
                          Channel(grownShot->PixelAt(w - 1 - x, h - 1 - y), 24))
                    << x << "," << y;
            }
        }
        // Its end posts a quit message: let the driver's loop take it before a dialog's loop runs.
        const int quits = m_driver.QuitCount();
        Ui([] { ::DestroyWindow(::FindWindowW(kMain, nullptr)); });
        ASSERT_TRUE(m_driver.WaitIdle());
        EXPECT_EQ(m_driver.QuitCount(), quits + 1);

        std::vector<CDialogKind> dialogs(std::begin(kDialogs), std::end(kDialogs));
        dialogs.push_back(FolderKind());
        for (const CDialogKind& kind : dialogs) {
            OpenOver(kind.open, kind.className);
            // The folder list has the focus: a selected row shows it among the rows.
            if (std::string(kind.name) == "folder") {
                ASSERT_TRUE(m_driver.PressKey(kind.className, VK_DOWN));
            }
            const SIZE dialog = m_driver.GetScreenSize(kind.className).value_or(SIZE{});
            const RECT dialogLayout = m_driver.GetWindowRect(kind.className).value_or(RECT{});
            EXPECT_EQ(dialog.cx, std::lround((dialogLayout.right - dialogLayout.left) * run.scale))
                << kind.name;
            EXPECT_TRUE(m_driver.Screenshot(
                kind.className,
                (ShotDir() / ("dialog_" + std::string(kind.name) + "_" + suffix + ".png")).string()));
            ASSERT_TRUE(m_driver.Click(kind.className, L"closebtn"));
        }
        CloseOpener();
        StopDriver();
    }
    // Same controls, same layout places, same look at twice the coordinates.
    auto compare = [&](const CProbe* probes, const std::vector<CSample>& one,
                       const std::vector<CSample>& two) {
        ASSERT_EQ(one.size(), two.size());
        for (std::size_t i = 0; i < one.size(); ++i) {
            SCOPED_TRACE(platform::WideToUtf8(probes[i].control));
            EXPECT_EQ(one[i].rc, two[i].rc);
            EXPECT_NE(one[i].pixel, 0u);
            EXPECT_TRUE(Alike(one[i].pixel, two[i].pixel))
                << std::hex << one[i].pixel << " at 1x, " << two[i].pixel << " at 2x";
        }
    };
    compare(kMainProbes, runs[0].main, runs[1].main);
    compare(kCustomProbes, runs[0].custom, runs[1].custom);
}

}  // namespace
}  // namespace uitest
