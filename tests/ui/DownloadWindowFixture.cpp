/*
 * Sets up and tears down the surroundings of the download-window tests on top of the flow fixture.
 * SetUp scopes named objects to this process, copies the built skin into the program folder and
 * points the UI resources at it. It also resets the message manager, swaps in a recording shell
 * opener and opens the installer log, and TearDown undoes these in reverse after closing any
 * window and stopping the driver. Window code runs on the driver's UI thread through Ui, where
 * WaitFor and SnapshotWhen poll a predicate until it holds or a deadline passes.
 */
#include "DownloadWindowFixture.h"

#include <unistd.h>

#include <iostream>
#include <thread>

#include "download/PartMerger.h"
#include "flow/MsgManager.h"
#include "i18n/LanguageManager.h"
#include "platform/FilePath.h"
#include "platform/InstallLog.h"
#include "platform/NamedObjectScope.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"
#include "runners/NetFrameworkCheck.h"
#include "runners/OLInteractFactory.h"
#include "state/InstallPublic.h"
#include "support/ScratchDir.h"
#include "toolkit/NativeWindow.h"
#include "ui/BaseImpi.h"
#include "ui/DownloadUI.h"
#include "support/ProcessState.h"

using namespace DuiLib;

namespace dltest {

fs::path ScreenshotDir() {
    // create_directories succeeds when the folder already exists, so every caller may ask for the
    // path.
    fs::path dir = fs::path(MOVELO_SCREENSHOT_DIR) / "download";
    fs::create_directories(dir);
    return dir;
}

bool COpenRecorder::OpenAddress(const std::wstring& address, int nShowCmd) {
    std::lock_guard<std::mutex> lock(m_mtx);
    // Each call is appended under the mutex, so opens from the window's threads keep the order
    // they took the lock in; the answer is always success.
    m_vecOpened.push_back({address, L"", nShowCmd, false});
    return true;
}

bool COpenRecorder::StartProgram(const std::wstring& path, const std::wstring& folder, int nShowCmd) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_vecOpened.push_back({path, folder, nShowCmd, true});
    return true;
}

bool COpenRecorder::OpenFolder(const std::wstring& folder, int nShowCmd) {
    std::lock_guard<std::mutex> lock(m_mtx);
    // Only OpenFolder sets localFolder; program stays false, as for an address.
    m_vecOpened.push_back({folder, L"", nShowCmd, false, true});
    return true;
}

std::vector<COpenRecorder::COpened> COpenRecorder::Opened() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    // Returns a copy taken under the lock, so the test can read it while the window still records.
    return m_vecOpened;
}

void CDownloadWindowTest::SetUp() {
    FlowFixture::SetUp();
    // A fatal failure in the flow fixture leaves nothing to build on; the rest of SetUp is
    // skipped.
    if (HasFatalFailure()) return;
    // A pid of 4321 gives the scope "t4321", so named objects of test processes running side by
    // side never meet; the previous scope is kept for TearDown.
    m_oldScope = platform::SetNamedObjectScope(L"t" + std::to_wstring(::getpid()));
    // The built skin beside the Config.ini the flow fixture wrote.
    fs::copy(MOVELO_SKIN_DIR, SkinDir(), fs::copy_options::recursive | fs::copy_options::skip_existing);
    // The trailing "/" makes the resource path name the skin folder itself.
    CPaintManagerUI::SetResourcePath(platform::Utf8ToWide(SkinDir().string() + "/").c_str());
    CMsgManager::Release();
    // The old opener is kept so TearDown can put it back.
    m_oldOpener = SetShellOpener(m_opener);
    // The failed pages name the installer's log.
    ASSERT_TRUE(platform::OpenInstallLog(platform::Utf8ToWide(LogFolder().string())));
    testsupport::WriteFile(m_www / "offline.html", "<html>offline</html>");
}

void CDownloadWindowTest::TearDown() {
    if (HasFailure()) PrintInstallLogTail();  // before the program under test closes its log
    // The frame is closed before the driver stops, because CloseFrame runs its work on the
    // driver's UI thread.
    if (m_pFrame) CloseFrame();
    m_driver.Stop();
    // The manager waits for its threads; a files-in-use question still open was answered "N"
    // when the window went.
    testsupport::ResetProcessState();
    // These steps undo SetUp's changes in the reverse order.
    SetShellOpener(m_oldOpener);
    platform::CloseInstallLog();
    UseLanguage("");
    platform::SetNamedObjectScope(m_oldScope);
    FlowFixture::TearDown();
}

// A failed test shows what the installer logged: the log goes with the scratch folder, and the
// reason a setup or a download ended is often only there.
void CDownloadWindowTest::PrintInstallLogTail() {
    const std::wstring path = platform::InstallLogPath();
    if (path.empty()) return;
    std::string text = testsupport::ReadFile(platform::ToPath(path));
    constexpr size_t kTail = 16 * 1024;
    // A 20 KiB log prints as "...\n" followed by its last 16384 bytes.
    if (text.size() > kTail) text = "...\n" + text.substr(text.size() - kTail);
    std::cerr << "--- the installer's log, " << platform::WideToUtf8(path) << ":\n" << text << "---\n";
}

void CDownloadWindowTest::StagePeers(size_t productPadding, const std::string& productMode,
                                     int productStepMs) {
    // The framework installer is staged without padding; only the product's size varies between
    // tests.
    StageServedPeer(testsupport::PeerKind::ProductSetup, kProductFile, productPadding);
    StageServedPeer(testsupport::PeerKind::FrameworkInstaller, kFrameworkFile, 0);
    ConfigurePeers(productMode, productStepMs);
}

void CDownloadWindowTest::ConfigurePeers(const std::string& productMode, int productStepMs,
                                         int productExitCode) {
    ConfigureDownloadedPeer(kProductFile, {{"registry_root", (m_scratch.Dir() / "registry").string()},
                                           {"machine", "amd64"},
                                           {"mode", productMode},
                                           {"exit_code", std::to_string(productExitCode)},
                                           {"step_ms", std::to_string(productStepMs)},
                                           {"linger_ms", "300"},
                                           {"args_file", (m_scratch.Dir() / "product-args.txt").string()}});
    // The framework peer gets this process's object scope, so its named objects match those the
    // installer opens.
    ConfigureDownloadedPeer(kFrameworkFile,
                            {{"object_scope", platform::WideToUtf8(platform::NamedObjectScope())},
                             {"step_ms", "5"},
                             {"answer_file", (m_scratch.Dir() / "netfx-answers.txt").string()},
                             {"args_file", (m_scratch.Dir() / "netfx-args.txt").string()}});
}

void CDownloadWindowTest::InstallFramework() {
    platform::RegValue release;
    release.type = platform::RegType::Dword;
    release.number = kNetFramework452Release;
    // ASSERT_EQ returns from this void method on failure, so the check after it runs only once the
    // value is written.
    ASSERT_EQ(m_scratch.Registry().SetValue(platform::RegHive::LocalMachine,
                                            L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full",
                                            L"Release", 0, release, true),
              platform::kErrorSuccess);
    ASSERT_TRUE(IsNetFrameworkAtLeast(kNetFramework452Release));
}

void CDownloadWindowTest::StartServerForWindow(const std::string& serverConfig) {
    StartServer(serverConfig);
    // The update check is pointed at the server only when StartServer produced one.
    if (m_nginx) CInstallPublic::Instance()->SetUpdateCheckUrl(platform::Utf8ToWide(UpdateCheckUrl()));
}

void CDownloadWindowTest::StartDriver(std::function<void()> fnSetup) {
    ASSERT_TRUE(m_driver.Start(std::move(fnSetup)));
}

CDownloadFrame* CDownloadWindowTest::OpenFrame() {
    return Ui([this]() -> CDownloadFrame* {
        m_pFrame = std::make_unique<CDownloadFrame>();
        // Create answers nullptr on failure; the frame object then stays in m_pFrame until
        // CloseFrame or TearDown.
        if (m_pFrame->Create(nullptr, L"Online Download", kSkinnedWindowStyle, 0, 0, 0, 650, 520) ==
            nullptr) {
            return nullptr;
        }
        ::ShowWindow(m_pFrame->GetHWND(), SW_SHOW);
        return m_pFrame.get();
    });
}

void CDownloadWindowTest::CloseFrame() {
    // The count is read before the window goes, so the wait below sees only the quit this close
    // posts.
    const int quits = m_driver.QuitCount();
    const bool destroyed = Ui([this] {
        const bool open = m_pFrame && ::IsWindow(m_pFrame->GetHWND());
        if (open) ::DestroyWindow(m_pFrame->GetHWND());
        // The object is released even when its window was already gone; only a destroyed window
        // makes the caller wait for a quit.
        m_pFrame.reset();
        return open;
    });
    // The window's end posts a quit message; it must reach the driver's loop before the next
    // window runs a modal loop, which it would end.
    if (destroyed) {
        EXPECT_TRUE(WaitFor([&] { return m_driver.QuitCount() > quits; }, 20s));
    }
}

bool CDownloadWindowTest::WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // The predicate runs on the UI thread, then the test thread sleeps 20 ms, so a 60 s limit
        // means about 3000 checks at most.
        if (Ui([&pred] { return pred(); })) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

bool CDownloadWindowTest::SnapshotWhen(const std::wstring& window, const std::function<bool()>& pred,
                                       const fs::path& png, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const bool taken = Ui([&]() -> bool {
            // The check and the picture happen in one UI-thread call, so nothing the window shows
            // can change between them.
            if (!pred()) return false;
            HWND hWnd = ::FindWindowW(window.c_str(), nullptr);
            auto native = CNativeWindow::Find(hWnd);
            if (!native) return false;
            // Painting first puts the current state into the picture that WritePng writes.
            if (CPaintManagerUI* manager = CPaintManagerUI::FromWindow(hWnd)) manager->Paint();
            return native->WritePng(png.string());
        });
        if (taken) return true;
        // Yielding instead of sleeping polls as often as possible, so a short-lived look is not
        // missed.
        std::this_thread::yield();
    }
    return false;
}

CControlUI* CDownloadWindowTest::Control(const wchar_t* name) const {
    HWND hWnd = ::FindWindowW(kFrame, nullptr);
    return toolkit::CTestDriver::ControlOf(hWnd, name);
}

bool CDownloadWindowTest::Visible(const wchar_t* name) const {
    CControlUI* control = Control(name);
    return control != nullptr && control->IsVisible();
}

std::wstring CDownloadWindowTest::Text(const wchar_t* name) const {
    CControlUI* control = Control(name);
    return control == nullptr ? L"" : control->GetText();
}

CControlUI* CDownloadWindowTest::Part(int index) const {
    // dynamic_cast yields null when the control is missing or not a CDownloadUI, and the method
    // then answers nullptr.
    auto* page = dynamic_cast<CDownloadUI*>(Control(L"DownloadCtrl"));
    if (page == nullptr || page->GetContent() == nullptr) return nullptr;
    return page->GetContent()->GetItemAt(index);
}

std::wstring CDownloadWindowTest::Background() const {
    CControlUI* background = Control(L"VerticalLayout_background");
    return background == nullptr ? L"<none>" : background->GetBkImage();
}

void CDownloadWindowTest::UseLanguage(const std::string& code) {
    // An empty code falls back to the English catalogue, which TearDown uses to reset the
    // language.
    CLanguageManager::Instance()->UseCatalogue(code.empty() ? "en" : code,
                                               platform::Utf8ToWide((SkinDir() / "lang").string()));
}

std::string CDownloadWindowTest::AccessSince(size_t offset) const {
    const std::string text = m_nginx->AccessLogText();
    // An offset at or past the log's length, such as the size saved before anything new was
    // logged, gives an empty string.
    return offset < text.size() ? text.substr(offset) : "";
}

}  // namespace dltest
