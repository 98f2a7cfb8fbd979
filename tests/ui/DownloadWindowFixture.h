#pragma once
// Surroundings of the download-window tests: the flow fixture's machine (scratch profile and
// registry, Config.ini, code-signing PKI, nginx on 127.0.0.1 with the stand-in setups), a program
// folder holding a copy of the built skin, a headless UI thread with a manual clock, a fresh
// message manager per test, a recorder in place of the shell opener, and helpers that wait for
// what the window shows and write screenshots.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "platform/ShellOpen.h"
#include "toolkit/TestDriver.h"
#include "toolkit/UIlib.h"
#include "ui/DownloadFrame.h"

namespace dltest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Where the screenshots a person looks at are written.
fs::path ScreenshotDir();

// Records what would have been opened or started, with its working folder and show command.
class COpenRecorder : public IShellOpen {
public:
    struct COpened {
        std::wstring target;
        std::wstring folder;
        int nShow = 0;
        bool program = false;      // started as a program, not opened as an address
        bool localFolder = false;  // a folder opened in the file manager
    };
    bool OpenAddress(const std::wstring& address, int nShowCmd) override;
    bool StartProgram(const std::wstring& path, const std::wstring& folder, int nShowCmd) override;
    bool OpenFolder(const std::wstring& folder, int nShowCmd) override;
    std::vector<COpened> Opened() const;

private:
    mutable std::mutex m_mtx;
    std::vector<COpened> m_vecOpened;
};

class CDownloadWindowTest : public FlowFixture {
protected:
    static constexpr const wchar_t* kFrame = L"DownloadFrame";
    static constexpr size_t kSmallPadding = 2u << 20;

    void SetUp() override;
    void TearDown() override;

    fs::path LogFolder() const { return m_scratch.Dir() / "logs"; }
    void PrintInstallLogTail();

    // Stages both setups (the product with `productPadding` bytes of padding) and the configs of
    // their downloaded copies; the product setup runs in `productMode`, `productStepMs` between
    // its progress steps.
    void StagePeers(size_t productPadding, const std::string& productMode = "normal", int productStepMs = 5);
    void ConfigurePeers(const std::string& productMode, int productStepMs, int productExitCode = 1);
    // Records .NET Framework 4.5.2 in the scratch registry, so only the product is needed.
    void InstallFramework();
    // Starts nginx and points the installer's update check at it.
    void StartServerForWindow(const std::string& serverConfig = "");

    // The headless UI thread; fnSetup runs on it first.
    void StartDriver(std::function<void()> fnSetup = nullptr);
    // Creates a download window (as start-up does) and returns it; owned by the fixture.
    CDownloadFrame* OpenFrame();
    // Destroys the window and the object, on the UI thread.
    void CloseFrame();

    template <class F>
    auto Ui(F fn) {
        return m_driver.Call(std::move(fn));
    }
    // Checks pred on the UI thread until it holds; false after `limit`.
    bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = 60s);
    // Checks pred on the UI thread as often as possible and, in the same turn of the UI thread as
    // it first holds, writes the window's picture to `png` (so a passing look is caught).
    bool SnapshotWhen(const std::wstring& window, const std::function<bool()>& pred, const fs::path& png,
                      std::chrono::milliseconds limit = 120s);

    // On the UI thread: a control of the download window, its visibility, its text.
    DuiLib::CControlUI* Control(const wchar_t* name) const;
    bool Visible(const wchar_t* name) const;
    std::wstring Text(const wchar_t* name) const;
    // On the UI thread: the page control's five parts.
    DuiLib::CControlUI* Part(int index) const;
    std::wstring Background() const;

    // Translations through the shipped catalogues (empty code: English again).
    void UseLanguage(const std::string& code);

    fs::path ProgramDir() const { return m_scratch.Dir() / "prog"; }
    fs::path SkinDir() const { return ProgramDir() / "skin_anima"; }
    std::string AccessSince(size_t offset) const;

    toolkit::CTestDriver m_driver;
    std::unique_ptr<CDownloadFrame> m_pFrame;  // UI thread
    std::shared_ptr<COpenRecorder> m_opener = std::make_shared<COpenRecorder>();

private:
    std::shared_ptr<IShellOpen> m_oldOpener;
    std::wstring m_oldScope;
};

}  // namespace dltest
