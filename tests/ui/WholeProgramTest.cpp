// The whole program, run as it runs (start-up on the UI thread of the headless test driver),
// against nginx on 127.0.0.1 and the signed stand-in setups: from the main window's "Install Now"
// through a failed update check, the retry, the ranged download with its slides, the join, the
// installation with the framework installer's files-in-use question, to "Start Now"; and an
// installation that fails. Each page is written to screenshots/download/ for a person to look at.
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
    // The program reads its settings from the Config.ini beside it: the update check on our
    // server, our CA for HTTPS and our signing roots for the setups.
    void WriteSettings() {
        std::ofstream ini(SkinDir() / "Config.ini", std::ios::app);
        ini << "\r\n[Settings]\r\n"
            << "update_check_url=" << UpdateCheckUrl() << "\r\n"
            << "ca_bundle=" << m_certs->CaFile().string() << "\r\n"
            << "signing_roots=" << m_keys->TrustedRoots().string() << "\r\n";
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

}  // namespace
}  // namespace dltest
