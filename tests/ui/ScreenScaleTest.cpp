// The installer's windows as the desktop sees them: the titles it shows (translated, with the
// product's name), dialogs owned by the window they ask over, and the main window and dialogs at
// screen scales 1 and 2, where the same controls are found at twice the coordinates; the scale
// comes from the skin's "ui_scale" setting, read by start-up. Screenshots at both scales go to
// screenshots/scale/.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "DialogOpener.h"
#include "MainWindowTestSupport.h"
#include "app/Startup.h"
#include "i18n/LanguageManager.h"
#include "toolkit/PngFile.h"
#include "toolkit/UiScale.h"
#include "ui/CloseDialog.h"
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

class CScreenScaleTest : public CSkinnedWindowTest {
protected:
    void TearDown() override {
        CloseOpener();
        CSkinnedWindowTest::TearDown();
        toolkit::SetScaleOverride(0);  // no window is left: the next test gets the display's scale
    }

    // Writes "ui_scale" into the program's Config.ini (empty: the desktop's scale).
    void SetScaleSetting(const std::string& value) {
        const fs::path ini = SkinDir() / "Config.ini";
        std::ifstream in(ini);
        std::stringstream text;
        text << in.rdbuf();
        in.close();
        std::string content = text.str();
        const std::size_t at = content.find("ui_scale=");
        ASSERT_NE(at, std::string::npos);
        const std::size_t end = content.find('\n', at);
        content.replace(at, end - at, "ui_scale=" + value);
        std::ofstream(ini, std::ios::trunc) << content;
    }

    // Starts the UI thread as the program does (start-up reads Config.ini), then opens the main
    // window as start-up does and lets its language timer run.
    HWND StartAndOpenMain() {
        StartDriver([this] {
            CInstallPublic::Release();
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
    void CloseOpener() {
        if (!m_opener) return;
        Ui([this] {
            if (::IsWindow(m_opener->GetHWND())) ::DestroyWindow(m_opener->GetHWND());
            m_opener.reset();
        });
    }

    fs::path ShotDir() {
        fs::path dir = ScreenshotDir() / "scale";
        fs::create_directories(dir);
        return dir;
    }

    std::unique_ptr<COpener> m_opener;
};

struct CDialogKind {
    const char* name;
    const wchar_t* className;
    const wchar_t* titleKey;
    std::function<int(HWND)> open;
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
        UseLanguage(code);
        CLanguageManager* languages = CLanguageManager::Instance();
        // The main window follows a language picked in it.
        Ui([&] {
            auto* combo = static_cast<CComboUI*>(
                toolkit::CTestDriver::ControlOf(::FindWindowW(kMain, nullptr), L"Languagecombo"));
            for (int i = 0; i < combo->GetCount(); ++i) {
                if (platform::WideToUtf8(combo->GetItemAt(i)->GetUserData()) == code)
                    combo->SelectItem(i, false);
            }
        });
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

        OpenOver(kDialogs[2].open, kDialogs[2].className);
        const std::wstring check = Ui([] { return TitleOf(::FindWindowW(L"CInstallCheckDialog", nullptr)); });
        EXPECT_EQ(check, Ui([&] { return languages->TranslateW(kInstallCheckTitleKey); }));
        EXPECT_NE(check.find(L"Vantorel Movelo"), std::wstring::npos);
        ASSERT_TRUE(m_driver.Click(L"CInstallCheckDialog", L"closebtn"));
    }
    // Each translation differs from the English title (the catalogues carry them).
    UseLanguage("de");
    EXPECT_NE(Ui([] { return CLanguageManager::Instance()->TranslateW(kQuitTitleKey); }),
              std::wstring(kQuitTitleKey));
    UseLanguage("en");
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
    {L"filepathedit", 0.98, 0.5},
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

        for (const CDialogKind& kind : kDialogs) {
            OpenOver(kind.open, kind.className);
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
