// The whole start-up sequence, run as the program runs it (RunInstaller on the UI thread of the
// headless test driver) and driven by control name: closing the main window without installing,
// installing without and with a previous installation (each answer of its dialog, and closing
// it by Alt+F4 or the window manager, which answers "no"), the download
// window at the saved position, a second instance, the compatibility mark, and the crash report
// of a process that crashes on a thread of its own; on Windows, a thread that cannot enter a
// single-threaded COM apartment.
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <csignal>
#include <thread>

#include "MainWindowTestSupport.h"
#ifdef _WIN32
#include "ComProbe.h"
#endif
#include "app/Startup.h"
#include "platform/InstallLog.h"
#include "platform/InstanceGuard.h"
#include "platform/ProgramFolder.h"
#include "platform/Services.h"
#include "ui/MainWindow.h"

namespace uitest {
namespace {

using namespace DuiLib;

const wchar_t* const kMain = CMainWindow::kClassName;
const wchar_t* const kDownload = L"DownloadFrame";  // its class: the title is translated

[[gnu::noinline, maybe_unused]] void CrashOnPurpose(volatile int* target) {
    *target = 1;
}

class CStartupTest : public CSkinnedWindowTest {
protected:
    void SetUp() override {
        CSkinnedWindowTest::SetUp();
        ReleaseProcessGuard();
    }
    // On Windows the guard is one named mapping per session, which the process holds until it
    // ends: an earlier run's guard goes to a name of no meaning, as the end of its process would
    // release it. (On Linux each run has a runtime folder, and so a guard, of its own.)
    static void ReleaseProcessGuard() {
#ifdef _WIN32
        CInstallPublicPtr::Guard()->OpenInstanceGuard(L"movelo-startup-test-released");
#endif
    }
    // Runs the program's start-up on a fresh UI thread and waits for the main window.
    void StartInstaller() {
        m_bReturned = false;
        m_nExit = -1;
        ReleaseProcessGuard();
        StartDriver([this] {
            m_nExit = RunInstaller(ProgramFolder());
            m_bReturned = true;
        });
    }
    bool WaitForWindow(const wchar_t* window) {
        return m_driver.WaitUntil([window] {
            return ::FindWindowW(window, nullptr) != nullptr || ::FindWindowW(nullptr, window) != nullptr;
        });
    }
    bool WaitReturned() {
        return m_driver.WaitUntil([this] { return m_bReturned.load(); });
    }
    void OpenMainWindow() {
        // The single-instance guard stays with the process that took it: each run of start-up in
        // this process gets a runtime folder (and so a guard) of its own, as a new process would.
        const fs::path home = m_platform.Dir() / ("run" + std::to_string(++m_nRuns));
        fs::create_directories(home);
#ifdef _WIN32
        platform::SetShellFolders(std::make_shared<platform::CWindowsShellFolders>(home.wstring()));
#else
        platform::SetShellFolders(std::make_shared<platform::CLinuxShellFolders>(
            platform::Utf8ToWide(home.string()), platform::Utf8ToWide(m_platform.Dir().Path().string())));
#endif
        StartInstaller();
        ASSERT_TRUE(WaitForWindow(kMain));
        m_driver.AdvanceTime(CMainWindow::kSelectLanguageDelayMs);
    }

    int m_nRuns = 0;
    std::atomic<bool> m_bReturned{false};
    std::atomic<int> m_nExit{-1};
};

TEST_F(CStartupTest, ClosingTheMainWindowWithoutInstallingEndsAtOnce) {
    RegisterPreviousInstall(L"/srv/old");  // would be asked about if start-up went on
    for (int way = 0; way < 2; ++way) {
        OpenMainWindow();
        if (way == 0) {
            ASSERT_TRUE(m_driver.Click(kMain, L"closebtn"));
            ASSERT_TRUE(m_driver.Click(L"CQuitDialog", L"Quitbtn"));
        } else {
            ASSERT_TRUE(m_driver.PressKey(kMain, VK_F4, CInputEvent::kAlt));
        }
        ASSERT_TRUE(WaitReturned()) << way;
        EXPECT_EQ(m_nExit, 0);
        EXPECT_EQ(m_driver.FindWindow(L"CInstallCheckDialog"), nullptr);
        EXPECT_EQ(m_driver.FindWindow(kDownload), nullptr);
        StopDriver();
    }
}

TEST_F(CStartupTest, InstallingOpensTheDownloadWindowWhereTheMainWindowStood) {
    OpenMainWindow();
    ASSERT_TRUE(m_driver.Drag(kMain, POINT{20, 510}, -70, 45));  // the user moved the window
    const RECT main = m_driver.GetWindowRect(kMain).value();
    ASSERT_TRUE(m_driver.Click(kMain, L"InstallNow"));
    ASSERT_TRUE(WaitForWindow(kDownload));
    EXPECT_EQ(m_driver.FindWindow(L"CInstallCheckDialog"), nullptr) << "no previous installation";
    const RECT download = m_driver.GetWindowRect(kDownload).value();
    EXPECT_EQ(download.left, main.left);
    EXPECT_EQ(download.top, main.top);
    EXPECT_EQ(download.right - download.left, 650);
    EXPECT_EQ(download.bottom - download.top, 520);
    EXPECT_FALSE(m_bReturned);

    ASSERT_TRUE(m_driver.PressKey(kDownload, VK_F4, CInputEvent::kAlt));  // nothing started yet: it may close
    ASSERT_TRUE(WaitReturned());
    EXPECT_EQ(m_nExit, 0);
}

TEST_F(CStartupTest, APreviousInstallationIsAskedAboutAndOnlyYesGoesOn) {
    // A location the main window accepts as the install folder on each platform.
#ifdef _WIN32
    RegisterPreviousInstall(L"C:\\old\\Vantorel Movelo");
#else
    RegisterPreviousInstall(L"/srv/old/Vantorel Movelo");
#endif
    struct Case {
        const wchar_t* answer;  // a button, or "Alt+F4" / "WM_CLOSE" (the window manager's close)
        bool goesOn;
    };
    for (const Case c : {Case{L"Cancelbtn", false}, Case{L"closebtn", false}, Case{L"Alt+F4", false},
                         Case{L"WM_CLOSE", false}, Case{L"Quitbtn", true}}) {
        const std::string label = platform::WideToUtf8(c.answer);
        OpenMainWindow();
        ASSERT_TRUE(m_driver.Click(kMain, L"InstallNow"));
        ASSERT_TRUE(WaitForWindow(L"CInstallCheckDialog")) << label;
        EXPECT_EQ(m_driver.FindWindow(kDownload), nullptr);
        if (label == "Alt+F4") {
            ASSERT_TRUE(m_driver.PressKey(L"CInstallCheckDialog", VK_F4, CInputEvent::kAlt));
        } else if (label == "WM_CLOSE") {
            HWND dialog = m_driver.FindWindow(L"CInstallCheckDialog");
            Ui([dialog] { ::PostMessageW(dialog, WM_CLOSE, 0, 0); });
        } else {
            ASSERT_TRUE(m_driver.Click(L"CInstallCheckDialog", c.answer)) << label;
        }
        // Either start-up ends or the download window opens.
        ASSERT_TRUE(m_driver.WaitUntil([this] {
            return m_bReturned.load() || ::FindWindowW(kDownload, nullptr) != nullptr;
        })) << label;
        EXPECT_EQ(m_driver.FindWindow(kDownload) != nullptr, c.goesOn) << label;
        if (m_driver.FindWindow(kDownload) != nullptr) {
            ASSERT_TRUE(
                m_driver.PressKey(kDownload, VK_F4, CInputEvent::kAlt));  // nothing started yet: it may close
        }
        ASSERT_TRUE(WaitReturned()) << label;
        EXPECT_EQ(m_nExit, 0);
        StopDriver();
    }
}

TEST_F(CStartupTest, ASecondInstanceEndsAtOnceAndShowsNothing) {
    std::wstring runtime;
    ASSERT_TRUE(platform::ShellFolders()->RuntimeFolder(runtime));
    auto other = platform::CInstanceGuard::TryAcquire(runtime, CStartup::kInstanceName);
    ASSERT_NE(other, nullptr);
    StartInstaller();
    ASSERT_TRUE(WaitReturned());
    EXPECT_EQ(m_nExit, 0);
    EXPECT_EQ(m_driver.Call([] { return ::FindWindowW(nullptr, nullptr); }), nullptr) << "no window was made";
    StopDriver();
    // Not silently: the log says why, and that the holder (this test, with no window) was not shown.
    std::string log;
    for (const auto& entry : fs::directory_iterator(fs::path(platform::DefaultInstallLogFolder())))
        log += testsupport::ReadFile(entry.path());
    EXPECT_NE(log.find("another installation is in progress"), std::string::npos) << log;
    EXPECT_NE(log.find("its window could not be brought to the front"), std::string::npos) << log;

    // Once the other instance has gone, the program runs normally.
    other.reset();
    StartInstaller();
    ASSERT_TRUE(WaitForWindow(kMain));
    EXPECT_NE(m_driver.FindWindow(kMain), nullptr);
    ASSERT_TRUE(m_driver.PressKey(kMain, VK_F4, CInputEvent::kAlt));
    ASSERT_TRUE(WaitReturned());
}

TEST_F(CStartupTest, TheCompatibilityMarkIsWrittenOnlyWhenItsKeyExists) {
    using platform::RegHive;
    const std::wstring exe = platform::ExecutablePath();
    platform::RegValue value;
    {
        CStartup startup(ProgramFolder());
        ASSERT_TRUE(startup.Prepare());
        startup.Shutdown();
    }
    EXPECT_NE(m_platform.Registry().OpenKey(RegHive::CurrentUser, CStartup::kCompatibilityKey, 0),
              platform::kErrorSuccess)
        << "the key is not made";

    platform::RegValue other;
    other.text = L"kept";
    ASSERT_EQ(m_platform.Registry().SetValue(RegHive::CurrentUser, CStartup::kCompatibilityKey, L"other", 0,
                                             other, true),
              platform::kErrorSuccess);
    {
        CStartup startup(ProgramFolder());
        ASSERT_TRUE(startup.Prepare());
        startup.Shutdown();
    }
    ASSERT_EQ(
        m_platform.Registry().QueryValue(RegHive::CurrentUser, CStartup::kCompatibilityKey, exe, 0, value),
        platform::kErrorSuccess);
    EXPECT_EQ(value.type, platform::RegType::Dword);
    EXPECT_EQ(value.number, 1u);
    ASSERT_EQ(m_platform.Registry().QueryValue(RegHive::CurrentUser, CStartup::kCompatibilityKey, L"other", 0,
                                               value),
              platform::kErrorSuccess);
    EXPECT_EQ(value.text, L"kept");
}

#ifdef _WIN32
// Windows: the UI thread enters a single-threaded COM apartment (the shell's dialogs need one); a
// thread already in a multithreaded one cannot, and start-up ends there with nothing shown and
// COM left as it was. (Elsewhere COM has no counterpart and always starts.)
TEST_F(CStartupTest, WithoutASingleThreadedApartmentNothingIsShownAndComIsLeftAsItWas) {
    std::atomic<ComApartment> afterwards{ComApartment::None};
    StartDriver([this, &afterwards] {
        ASSERT_TRUE(EnterMultithreadedCom());
        m_nExit = RunInstaller(ProgramFolder());
        afterwards = CurrentComApartment();  // start-up did not leave what it never entered
        LeaveCom();
        m_bReturned = true;
    });
    ASSERT_TRUE(WaitReturned());
    EXPECT_EQ(m_nExit, 0);
    EXPECT_EQ(afterwards.load(), ComApartment::Multithreaded);
    EXPECT_EQ(m_driver.Call([] { return ::FindWindowW(nullptr, nullptr); }), nullptr) << "no window was made";
}

TEST_F(CStartupTest, StartUpEntersASingleThreadedApartmentAndLeavesIt) {
    std::atomic<ComApartment> before{ComApartment::Multithreaded};
    std::atomic<ComApartment> during{ComApartment::None};
    std::atomic<ComApartment> after{ComApartment::Multithreaded};
    StartDriver([&, this] {
        CStartup startup(ProgramFolder());
        before = CurrentComApartment();
        EXPECT_TRUE(startup.Prepare());
        during = CurrentComApartment();
        startup.Shutdown();
        after = CurrentComApartment();
        m_bReturned = true;
    });
    ASSERT_TRUE(WaitReturned());
    EXPECT_EQ(before.load(), ComApartment::None);
    EXPECT_EQ(during.load(), ComApartment::SingleThreaded);
    EXPECT_EQ(after.load(), ComApartment::None);
}
#else
// Linux only: the child is forked; the Windows crash dump has its tests in tests/platform.
TEST_F(CStartupTest, ACrashOnAnyThreadWritesTheReportAndEndsTheProcess) {
    const fs::path report = m_platform.Home() / ".local/state/vantorel-movelo/Quaybreak_dmp.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CStartup startup(ProgramFolder());
        startup.Prepare();
        std::thread worker([] { CrashOnPurpose(nullptr); });
        worker.join();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const std::string text = testsupport::ReadFile(report);
    EXPECT_NE(text.find("signal 11 (SEGV)"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("backtrace:"), std::string::npos);
}
#endif

}  // namespace
}  // namespace uitest
