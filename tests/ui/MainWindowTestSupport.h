#pragma once
// Shared by the tests of the window base, the dialogs, the main window and start-up: a program
// folder of the test's own holding a copy of the built skin folder (so layouts, pictures,
// Config.ini, Language.ini and catalogues are the shipped ones and a test may change them),
// scratch platform services (profile, registry store, runtime folder), a fresh installer state
// read from that Config.ini, a headless UI thread with a manual clock, and recorders in place of
// the shell opener and the folder chooser.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/TextConv.h"
#include "state/InstallPublic.h"
#include "support/ProcessState.h"
#include "support/RecordingShellOpen.h"
#include "support/ScratchPlatform.h"
#include "toolkit/TestDriver.h"
#include "toolkit/UIlib.h"
#include "ui/BaseImpi.h"
#include "ui/FolderChooser.h"

namespace uitest {

namespace fs = std::filesystem;

// Where the tests write the screenshots a person looks at.
inline fs::path ScreenshotDir() {
    fs::path dir = MOVELO_SCREENSHOT_DIR;
    fs::create_directories(dir);
    return dir;
}

using testsupport::CRecordingShellOpen;

// Answers with a folder chosen beforehand (empty: the user cancels) and records the question.
class CScriptedFolderChooser : public IFolderChooser {
public:
    bool Choose(HWND, const std::wstring& title, const std::wstring& startFolder,
                std::wstring& folder) override {
        m_strTitle = title;
        m_strStart = startFolder;
        ++m_nAsked;
        if (m_strAnswer.empty()) return false;
        folder = m_strAnswer;
        return true;
    }
    std::wstring m_strAnswer;  // UI thread (set before the click)
    std::wstring m_strTitle;
    std::wstring m_strStart;
    int m_nAsked = 0;
};

class CSkinnedWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_programFolder = m_platform.Dir() / "program";
        fs::create_directories(m_programFolder);
        fs::copy(MOVELO_SKIN_DIR, SkinDir(), fs::copy_options::recursive);
        testsupport::ResetProcessState();
        CInstallPublic::Instance()->ReadConfig(ProgramFolder());
        DuiLib::CPaintManagerUI::SetResourcePath(platform::Utf8ToWide(SkinDir().string() + "/").c_str());
        m_oldChooser = SetFolderChooser(m_chooser);
    }

    void TearDown() override {
        StopDriver();
        SetFolderChooser(m_oldChooser);
        testsupport::ResetProcessState();
    }

    // The headless UI thread, running fnSetup first (which may run the program's message loops).
    void StartDriver(std::function<void()> fnSetup = nullptr) {
        ASSERT_TRUE(m_driver.Start(std::move(fnSetup)));
    }
    void StopDriver() {
        m_driver.Stop();
        EXPECT_FALSE(m_driver.TimedOut());
    }

    // "<scratch>/program/" as the program sees its folder.
    std::wstring ProgramFolder() const { return platform::Utf8ToWide(m_programFolder.string() + "/"); }
    fs::path SkinDir() const { return m_programFolder / "skin_anima"; }

    // Registers a previous installation at that location, as the product's setup would.
    void RegisterPreviousInstall(const std::wstring& location) {
        platform::RegValue value;
        value.text = location;
        ASSERT_EQ(m_platform.Registry().SetValue(platform::RegHive::LocalMachine, kUninstallKey,
                                                 L"InstallLocation", platform::kKeyWow64_32Key, value, true),
                  platform::kErrorSuccess);
    }

    // Runs fn on the UI thread.
    template <class F>
    auto Ui(F fn) {
        return m_driver.Call(std::move(fn));
    }

    static constexpr const wchar_t* kUninstallKey =
        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VX-3E61B0A9-47C2-4F1D-9A53-C2D8E07B6F14_"
        L"is1";

    testsupport::ScratchPlatform m_platform;
    fs::path m_programFolder;
    toolkit::CTestDriver m_driver;
    std::shared_ptr<CRecordingShellOpen> m_opener = std::make_shared<CRecordingShellOpen>();
    std::shared_ptr<CScriptedFolderChooser> m_chooser = std::make_shared<CScriptedFolderChooser>();

private:
    // In place from construction to destruction, around SetUp and TearDown.
    testsupport::CShellOpenerInPlace m_openerInPlace{m_opener};
    std::shared_ptr<IFolderChooser> m_oldChooser;
};

}  // namespace uitest
