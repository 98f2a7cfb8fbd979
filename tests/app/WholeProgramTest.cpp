// The whole program, run as it runs (start-up on the UI thread of the headless test driver),
// against nginx on 127.0.0.1 and the signed stand-in setups: from the main window's "Install Now"
// through a failed update check, the retry, the ranged download with its slides, the join, the
// installation with the framework installer's files-in-use question, to "Start Now"; an
// installation that fails; and an installation driven by keys alone. Each page is written to
// screenshots/download/ for a person to look at.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "DownloadWindowFixture.h"
#include "app/Startup.h"
#include "i18n/LanguageManager.h"
#include "platform/TextConv.h"
#include "state/InstallPublic.h"
#include "ui/DownloadUI.h"
#include "ui/MainWindow.h"
#include "ui/transitions/SlideShow.h"

namespace dltest {
namespace {

using namespace DuiLib;

constexpr size_t kRangedPadding = 101u << 20;  // above 100 MiB: the product comes in several ranges

class WholeProgram : public CDownloadWindowTest {
protected:
    // The program takes these settings from the administrator (the policy key, or the settings
    // file under /etc): the update check on our server, our CA for HTTPS and our signing roots for
    // the setups.
    void WriteSettings() {
        m_scratch.SetAdminSettings({{"update_check_url", UpdateCheckUrl()},
                                    {"ca_bundle", m_certs->CaFile().string()},
                                    {"signing_roots", m_keys->TrustedRoots().string()}});
    }

    // Runs start-up on the UI thread, clicks "Install Now" and waits for the download window.
    void InstallNow() {
        StartDriver([this] {
            m_nExit = RunInstaller(platform::Utf8ToWide(ProgramDir().string() + "/"));
            m_bReturned = true;
        });
        ASSERT_TRUE(WaitFor([] { return ::FindWindowW(CMainWindow::kClassName, nullptr) != nullptr; }));
        m_driver.AdvanceTime(CMainWindow::kSelectLanguageDelayMs);
        ASSERT_TRUE(m_driver.Click(CMainWindow::kClassName, L"InstallNow"));
        ASSERT_TRUE(WaitFor([] { return ::FindWindowW(kFrame, nullptr) != nullptr; }));
    }

    bool Shot(const wchar_t* window, const std::string& name) {
        return m_driver.Screenshot(window, (ScreenshotDir() / name).string());
    }
    // UI thread: the page control's parts.
    std::wstring PartText(int index) const { return Part(index) == nullptr ? L"" : Part(index)->GetText(); }
    bool PartVisible(int index) const { return Part(index) != nullptr && Part(index)->IsVisible(); }
    int Percent() const { return std::wcstol(PartText(4).c_str(), nullptr, 10); }

    std::atomic<bool> m_bReturned{false};
    std::atomic<int> m_nExit{-1};
};

TEST_F(WholeProgram, FromInstallNowThroughAFailedCheckDownloadJoinAndInstallationToStartNow) {
    StagePeers(kRangedPadding, "normal", 150);  // no framework recorded: its installer runs too, and asks
    StartServerForWindow("limit_rate 3m;");     // about 15 MB/s over the ranges: seconds to watch
    WriteSettings();
    InstallNow();

    // No update-check file yet: the download-failed page.
    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(WaitFor([this] { return Background() == L"file='NetFaild.png'"; }));
    EXPECT_TRUE(Shot(kFrame, "download_failed.png"));

    // The file arrives; the retry downloads while the slides play.
    WriteUpdateCheckFile(ProductSection());
    ASSERT_TRUE(m_driver.Click(kFrame, L"Restartdownload"));
    m_driver.AdvanceTime(500);
    ASSERT_TRUE(WaitFor([this] { return PartText(0) == L"Downloading..." && Percent() >= 15; }));
    m_driver.AdvanceTime(CDownloadFrame::kSlideMs);  // the next slide comes in
    const int percent = Ui([this] { return Percent(); });
    EXPECT_LT(percent, 100);
    EXPECT_TRUE(Shot(kFrame, "working.png"));
    Ui([this] {
        EXPECT_TRUE(Visible(L"AnimLayout"));
        EXPECT_TRUE(PartVisible(2));
        EXPECT_TRUE(PartVisible(3));
        EXPECT_NE(PartText(3).find(L"B/s"), std::wstring::npos);
        EXPECT_EQ(PartText(2).rfind(L"About ", 0), 0u) << platform::WideToUtf8(PartText(2));
        EXPECT_NE(PartText(5).find(L" MB of "), std::wstring::npos) << platform::WideToUtf8(PartText(5));
    });

    // Joining: the figures stay while the status asks to wait.
    EXPECT_TRUE(SnapshotWhen(
        kFrame, [this] { return PartText(0) == L"Preparing\u2026" && PartVisible(2); },
        ScreenshotDir() / "joining.png"))
        << "the join was not seen";
    // Installing: the setup named and counted in the status, its name in the widened time label.
    EXPECT_TRUE(SnapshotWhen(
        kFrame,
        [this] {
            return PartText(0) == L"Installing Vantorel Movelo (1 of 2)" && PartVisible(2) &&
                   PartText(2) == L"Vantorel Movelo" && Percent() > 0 && Percent() < 100;
        },
        ScreenshotDir() / "installing.png"));

    // The framework installer finds open programs: the window asks.
    ASSERT_TRUE(WaitFor([] { return ::FindWindowW(L"FilesInUseDialog", nullptr) != nullptr; }, 120s));
    EXPECT_TRUE(Shot(L"FilesInUseDialog", "files_in_use.png"));
    ASSERT_TRUE(m_driver.Click(L"FilesInUseDialog", L"Yesbtn"));

    ASSERT_TRUE(WaitFor([this] { return Visible(L"StartNow"); }, 120s));
    EXPECT_TRUE(Shot(kFrame, "finished.png"));
    const std::wstring product = Ui([] {
        return CInstallPublic::Instance()->GetInstallDir() + CInstallPublic::Instance()->GetDefaultExeName();
    });
    EXPECT_TRUE(fs::is_regular_file(platform::WideToUtf8(product)));
    EXPECT_EQ(testsupport::ReadFile(m_scratch.Dir() / "netfx-answers.txt"), "code=17235969 response=6\n");

    ASSERT_TRUE(m_driver.Click(kFrame, L"StartNow"));
    ASSERT_TRUE(WaitFor([this] { return m_bReturned.load(); }));
    EXPECT_EQ(m_nExit, 0);
    const auto opened = m_opener->Opened();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].target, product);
}

TEST_F(WholeProgram, AnInstallationThatLeavesNoProductEndsOnTheFailedPage) {
    StagePeers(kSmallPadding, "die-halfway");
    InstallFramework();
    StartServerForWindow();
    WriteUpdateCheckFile(ProductSection());
    WriteSettings();
    InstallNow();
    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(WaitFor([this] { return Background() == L"file='InstallFaild.png'"; }, 120s));
    EXPECT_TRUE(Shot(kFrame, "install_failed.png"));
    Ui([this] {
        EXPECT_TRUE(Visible(L"HorzontalLayout_Install_Error"));
        EXPECT_TRUE(Visible(L"Download_Page_Error"));
        EXPECT_FALSE(Visible(L"Download_Page_Nomal"));
        EXPECT_EQ(CInstallPublic::Instance()->GetFlowStatus(), CDownloadFrame::FLOW_FAILED);
    });

    // "Restart" closes the window without a question and the program ends.
    ASSERT_TRUE(m_driver.Click(kFrame, L"RestartInstall"));
    ASSERT_TRUE(WaitFor([this] { return m_bReturned.load(); }));
    EXPECT_EQ(m_nExit, 0);
    EXPECT_TRUE(m_opener->Opened().empty());
}

// Keys only, sent where a keyboard's go (the window with the keyboard focus): the focus order of
// the main window, the quit dialog opened by Enter on the close button and left by Esc, the
// licence link, a language chosen by its first letter and chosen back, the custom-install area,
// a typed folder and the experience box, "Install Now" by Enter from the folder field, and "Start
// Now" by Enter on the finished page.
TEST_F(WholeProgram, AnInstallationByKeysAloneFromTheMainWindowToStartNow) {
    StagePeers(kSmallPadding);
    InstallFramework();
    StartServerForWindow();
    WriteUpdateCheckFile(ProductSection());
    WriteSettings();
    {  // the licence link's address base, as the shipped configuration has it
        const fs::path ini = SkinDir() / "Config.ini";
        std::string text = testsupport::ReadFile(ini);
        text.insert(text.find("\r\n") + 2,
                    "license_link_http=https://www.vantorel.com/movelo/license?lang=\r\n");
        std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
    }
    StartDriver([this] {
        m_nExit = RunInstaller(platform::Utf8ToWide(ProgramDir().string() + "/"));
        m_bReturned = true;
    });
    ASSERT_TRUE(WaitFor([] { return ::FindWindowW(CMainWindow::kClassName, nullptr) != nullptr; }));
    m_driver.AdvanceTime(CMainWindow::kSelectLanguageDelayMs);
    const std::wstring keyboard;  // no window named: the keys go to the focused window
    auto key = [&](int vk, int mods = 0) { ASSERT_TRUE(m_driver.PressKey(keyboard, vk, mods)); };
    auto focused = [&] { return m_driver.GetFocusedControl(keyboard).value_or(L"?"); };

    ASSERT_EQ(m_driver.ActiveWindowClass(), CMainWindow::kClassName);
    EXPECT_EQ(focused(), L"InstallNow");
    EXPECT_TRUE(Shot(CMainWindow::kClassName, "keyboard_main.png"));
    const std::wstring tree = m_driver.AccessibleTree(CMainWindow::kClassName).value_or(L"");
    std::ofstream(ScreenshotDir() / "keyboard_main_tree.txt") << platform::WideToUtf8(tree);
    for (const wchar_t* line :
         {L"  button \"Install Now\" [focusable, focused, default]\n",
          L"  checkbox \"I have read and accept\" [focusable, checked]\n", L"  link \"EULA\" [focusable]\n",
          L"  combobox \"Language\" [focusable]\n", L"    listitem \"English\" [selected]\n"}) {
        EXPECT_NE(tree.find(line), std::wstring::npos) << platform::WideToUtf8(line);
    }

    // Tab goes round the shown controls, the caption buttons last.
    const std::vector<std::wstring> order{L"chkOption",     L"LicenseClick",  L"PrivacyClick",
                                          L"Languagecombo", L"CustomInstall", L"minbtn",
                                          L"closebtn",      L"InstallNow"};
    for (const std::wstring& name : order) {
        key(VK_TAB);
        EXPECT_EQ(focused(), name);
    }

    // Enter on the close button asks; Esc answers as the dialog's close button and the window stays.
    key(VK_TAB, CInputEvent::kShift);
    ASSERT_EQ(focused(), L"closebtn");
    key(VK_RETURN);
    ASSERT_EQ(m_driver.ActiveWindowClass(), L"CQuitDialog");
    EXPECT_EQ(focused(), L"Quitbtn");
    EXPECT_TRUE(Shot(L"CQuitDialog", "keyboard_quit_dialog.png"));
    key(VK_ESCAPE);
    EXPECT_EQ(m_driver.FindWindow(L"CQuitDialog"), nullptr);
    ASSERT_EQ(m_driver.ActiveWindowClass(), CMainWindow::kClassName);
    EXPECT_FALSE(m_bReturned.load());

    // The licence link opens by Enter.
    for (int i = 0; i < 3; ++i) key(VK_TAB);
    ASSERT_EQ(focused(), L"LicenseClick");
    key(VK_RETURN);
    ASSERT_EQ(m_opener->Opened().size(), 1u);
    EXPECT_EQ(m_opener->Opened()[0].target, L"https://www.vantorel.com/movelo/license?lang=en");

    // A language by its first letter, and back to the first with Home.
    key(VK_TAB);
    key(VK_TAB);
    ASSERT_EQ(focused(), L"Languagecombo");
    const std::wstring english = m_driver.GetText(CMainWindow::kClassName, L"InstallNow").value_or(L"");
    ASSERT_TRUE(m_driver.Type(keyboard, L"d"));
    EXPECT_EQ(m_driver.GetText(CMainWindow::kClassName, L"Languagecombo"), L"Deutsch");
    EXPECT_EQ(Ui([] { return CInstallPublic::Instance()->GetLanguage(); }), L"de");
    EXPECT_NE(m_driver.GetText(CMainWindow::kClassName, L"InstallNow"), english);
    EXPECT_TRUE(Shot(CMainWindow::kClassName, "keyboard_language.png"));
    key(VK_HOME);
    EXPECT_EQ(m_driver.GetText(CMainWindow::kClassName, L"InstallNow"), english);

    // The custom-install area by Space; a folder typed into its field; the experience box by Space.
    key(VK_TAB);
    ASSERT_EQ(focused(), L"CustomInstall");
    key(VK_SPACE);
    ASSERT_EQ(m_driver.IsVisible(CMainWindow::kClassName, L"customHorizeontalLayout"), true);
    key(VK_TAB);
    ASSERT_EQ(focused(), L"filepathedit");
    const fs::path folder = m_scratch.Dir() / "chosen by keys";
    key('A', CInputEvent::kCtrl);
    ASSERT_TRUE(m_driver.Type(keyboard, platform::Utf8ToWide(folder.string())));
    EXPECT_TRUE(Shot(CMainWindow::kClassName, "keyboard_custom_area.png"));
    key(VK_TAB);
    key(VK_TAB);
    ASSERT_EQ(focused(), L"chkExperience");
    key(VK_SPACE);
    EXPECT_FALSE(Ui([] { return CInstallPublic::Instance()->GetExperience(); }));

    // Enter in the folder field is "Install Now".
    key(VK_TAB, CInputEvent::kShift);
    key(VK_TAB, CInputEvent::kShift);
    ASSERT_EQ(focused(), L"filepathedit");
    key(VK_RETURN);
    ASSERT_TRUE(WaitFor([] { return ::FindWindowW(kFrame, nullptr) != nullptr; }));
    m_driver.AdvanceTime(1000);

    // The finished page's primary button has the focus, and Enter presses it.
    ASSERT_TRUE(WaitFor([this] { return Visible(L"StartNow"); }, 120s));
    m_driver.WaitIdle();
    ASSERT_EQ(m_driver.ActiveWindowClass(), kFrame);
    EXPECT_EQ(focused(), L"StartNow");
    EXPECT_TRUE(Shot(kFrame, "keyboard_finished.png"));
    key(VK_RETURN);
    ASSERT_TRUE(WaitFor([this] { return m_bReturned.load(); }));
    EXPECT_EQ(m_nExit, 0);
    // Installed into the typed folder (with the product's folder added), and started from there.
    const fs::path product = folder / "Vantorel Movelo" / "MoveloApp.exe";
    EXPECT_TRUE(fs::is_regular_file(product));
    const auto opened = m_opener->Opened();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].target, platform::Utf8ToWide(product.string()));
}

}  // namespace
}  // namespace dltest
