// movelo-demo-drive: the demo's run without a person at the screen. It runs the installer's own
// start-up (real windows on the X display it is given, normally Xvfb) and goes through it as a
// user would, through the toolkit's test driver: by control name, with clicks that take the same
// path as real input. It writes a screenshot of every page it passes.
//
//   movelo-demo-drive --screenshots DIR [--outage-file FILE] [--language CODE]
//
// The path: main window (in the language CODE when given, picked from its language list as a user
// would; also with the custom-install area open), "Install Now"; the
// previous-installation dialog when an installation is registered ("Install" goes on); the
// download window while it checks, downloads (with --outage-file: the file is made mid-download,
// which stops the demo's release server, the download-failed page is shown, the file is removed
// and "Retry" resumes), installs and finishes; "Start Now"; the product's window on the screen.
// With --language the language list of the main window is set to that catalogue code first.
// Run it from the installer's folder (it reads the skin folder beside itself).
//
// Its last line states the result: "result: installed in <folder>", or "result: installation
// failed: <the page's reason line>" (or "download failed: ..."), in the language of the run.
// Exit codes: 0 installed, 3 the installation-failed page was reached, 1 the installer reached
// neither page (a time limit passed, or the download failed with no outage asked for), 2 wrong
// usage.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/Startup.h"
#include "demo/LoopbackProbe.h"
#include "platform/FilePath.h"
#include "platform/ProcessList.h"
#include "platform/ProgramFolder.h"
#include "platform/TextConv.h"
#include "platform/Utf8Main.h"
#include "state/InstallPublic.h"
#include "toolkit/ComboUI.h"
#include "toolkit/TestDriver.h"
#include "toolkit/UIlib.h"

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kMain[] = L"MainFrame";
constexpr wchar_t kPrevious[] = L"CInstallCheckDialog";
constexpr wchar_t kDownload[] = L"DownloadFrame";
constexpr wchar_t kManualOpen[] = L"ManualOpenDialog";
constexpr wchar_t kProductImage[] = L"MoveloApp.exe";
constexpr auto kPoll = std::chrono::milliseconds(200);

struct Options {
    fs::path screenshots;
    fs::path outageFile;
    std::wstring language;  // a code of the language list ("de"); empty: the one the installer chose
};

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--screenshots")
            options.screenshots = platform::Utf8ToPath(argv[i + 1]);
        else if (name == "--outage-file")
            options.outageFile = platform::Utf8ToPath(argv[i + 1]);
        else if (name == "--language")
            options.language = platform::Utf8ToWide(argv[i + 1]);
        else
            return std::nullopt;
    }
    if (argc % 2 == 0 || options.screenshots.empty()) return std::nullopt;
    return options;
}

// The port of an address such as "https://127.0.0.1:47443/path"; 443 when it names none.
int PortOf(const std::string& url) {
    const size_t host = url.find("://");
    const size_t start = host == std::string::npos ? 0 : host + 3;
    const size_t slash = url.find('/', start);
    const std::string authority =
        url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const size_t colon = authority.rfind(':');
    return colon == std::string::npos ? 443 : std::atoi(authority.c_str() + colon + 1);
}

std::set<uint32_t> ProductProcesses() {
    std::set<uint32_t> ids;
    std::vector<platform::ProcessEntry> processes;
    if (platform::SnapshotProcesses(processes)) {
        for (const auto& entry : processes) {
            if (entry.strImageName == kProductImage) ids.insert(entry.nId);
        }
    }
    return ids;
}

class CDemoRun {
public:
    CDemoRun(toolkit::CTestDriver& driver, Options options)
        : m_driver(driver), m_options(std::move(options)) {}

    bool GoThrough() {
        if (!MainWindow()) return false;
        if (!WaitFor([&] { return Exists(kPrevious) || Exists(kDownload); }, 30))
            return Fail("no window after Install Now");
        if (Exists(kPrevious)) {
            Shot(kPrevious, "previous-installation");
            m_driver.Click(kPrevious, L"Quitbtn");
            if (!WaitFor([&] { return Exists(kDownload); }, 30)) return Fail("no download window");
        }
        return DownloadWindow();
    }

    // The dialog that says how to start the product by hand, if it came up; its picture taken.
    bool ToldToStartByHand() {
        if (!Exists(kManualOpen)) return false;
        Shot(kManualOpen, "start-it-yourself");
        return true;
    }

    // After "Start Now": the product's window on the screen, then the product is ended.
    void Product(const std::set<uint32_t>& before) {
        uint32_t started = 0;
        WaitFor(
            [&] {
                for (uint32_t id : ProductProcesses()) {
                    if (before.count(id) == 0) started = id;
                }
                return started != 0;
            },
            20);
        if (started == 0) {
            std::printf("  the product did not start\n");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // it maps and paints its window
        const fs::path shot = NextShotPath("product-started");
        if (ScreenShot(shot)) std::printf("  %s\n", shot.filename().string().c_str());
        platform::EndProcess(platform::ProcessEntry{started, kProductImage}, 5000);
    }

    // The screen as it is, cut down to what is on it (the product's window on a bare screen).
    bool ScreenShot(const fs::path& shot) {
#ifdef _WIN32
        // Under Wine the screen is the X display the demo script watches: it takes the picture
        // of a page it is asked for by a file "<picture>.wanted", and removes that file.
        fs::path wanted = shot;
        wanted += ".wanted";
        std::ofstream(wanted).put('\n');
        std::error_code ec;
        return WaitFor([&] { return !fs::exists(wanted, ec); }, 20) && fs::exists(shot, ec);
#else
        const std::string command =
            "import -window root png:- 2>/dev/null | convert - -trim +repage '" + shot.string() + "'";
        return std::system(command.c_str()) == 0;
#endif
    }

    const std::wstring& InstallDir() const {
        return m_strInstallDir;
    }
    bool Finished() const {
        return m_bFinished;
    }
    bool InstallFailed() const {
        return m_bInstallFailed;
    }
    // The failed page's reason line, in English (the page itself shows the chosen language).
    const std::string& Reason() const {
        return m_strReason;
    }

private:
    bool MainWindow() {
        if (!WaitFor([&] { return Exists(kMain); }, 30)) return Fail("the main window did not open");
        m_driver.RunFor(300);  // the licence line is laid out by a 10 ms timer after creation
        if (!m_options.language.empty() && !PickLanguage(m_options.language))
            return Fail("the language list does not offer that language");
        Shot(kMain, "main-window");
        // The keyboard's view: Tab twice reaches the licence link, with its focus ring; the
        // window's accessible tree is written beside the pictures (main-window-accessible-tree.txt).
        m_driver.PressKey(kMain, VK_TAB);
        m_driver.PressKey(kMain, VK_TAB);
        Shot(kMain, "main-window-focus-on-link");
        if (const auto tree = m_driver.AccessibleTree(kMain)) {
            std::ofstream(m_options.screenshots / "main-window-accessible-tree.txt")
                << platform::WideToUtf8(*tree);
        }
        // The language list, opened and closed again without a choice.
        m_driver.Click(kMain, L"Languagecombo");
        m_driver.RunFor(300);
        Shot(kMain, "main-window-languages");
        m_driver.PressKey(kMain, VK_ESCAPE);
        m_driver.Click(kMain, L"CustomInstall");
        m_driver.RunFor(500);  // the window grows and lays out the area it shows
        Shot(kMain, "main-window-custom-install");
        m_driver.Click(kMain, L"InstallNow");
        return true;
    }

    // Selects the list entry whose code is `code`, which applies its language as a choice in the
    // list does.
    bool PickLanguage(const std::wstring& code) {
        HWND hWnd = m_driver.FindWindow(kMain);
        const bool picked = hWnd != nullptr && m_driver.Call([&] {
            auto* combo =
                static_cast<DuiLib::CComboUI*>(toolkit::CTestDriver::ControlOf(hWnd, L"Languagecombo"));
            if (combo == nullptr) return false;
            for (int i = 0; i < combo->GetCount(); ++i) {
                if (combo->GetItemAt(i)->GetUserData() == code) return combo->SelectItem(i, false);
            }
            return false;
        });
        m_driver.RunFor(300);
        return picked;
    }

    bool DownloadWindow() {
        m_driver.RunFor(300);
        Shot(kDownload, "download-window-opened");
        bool downloading = false, outage = false, resumed = false, installing = false;
        int failedAt = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Visible(L"StartNow")) return FinishedPage();
            if (Visible(L"RestartInstall")) return InstallFailedPage();
            if (Visible(L"Restartdownload")) {
                if (!outage) {
                    m_strReason = "download failed: " + ShownReason();
                    Shot(kDownload, "download-failed");
                    return Fail("the download failed on its own");
                }
                if (!DownloadFailedPage()) return false;
                failedAt = Percent();
                continue;
            }
            const int percent = Percent();
            const bool speedShown = Visible(L"DownloadSpeed");
            if (speedShown && !downloading && percent >= 10) {
                downloading = true;
                Shot(kDownload, "downloading");
            }
            if (speedShown && downloading && !outage && percent >= 30 && !m_options.outageFile.empty()) {
                outage = true;
                std::ofstream(m_options.outageFile).put('\n');
                std::printf(
                    "  stopping the release server on purpose at %d%%: an outage, so that the "
                    "download-failed page and \"Retry\" can be seen\n",
                    percent);
            }
            if (speedShown && failedAt >= 0 && !resumed && percent >= failedAt + 10) {
                resumed = true;
                Shot(kDownload, "download-resumed");
            }
            if (!speedShown && !installing && percent >= 30) {
                installing = true;
                Shot(kDownload, "installing");
            }
            std::this_thread::sleep_for(kPoll);
        }
        return Fail("the installer did not finish in time");
    }

    bool DownloadFailedPage() {
        Shot(kDownload, "download-failed");
        std::error_code ec;
        fs::remove(m_options.outageFile, ec);
        const int port = PortOf(m_driver.Call(
            [] { return platform::WideToUtf8(CInstallPublic::Instance()->GetUpdateCheckUrl()); }));
        if (!WaitFor([&] { return demo::AcceptsOnLoopback(port); }, 30))
            return Fail("the release server did not come back");
        std::printf("  release server back; Retry\n");
        m_driver.Click(kDownload, L"Restartdownload");
        return WaitFor([&] { return !Visible(L"Restartdownload"); }, 10) ||
               Fail("Retry did not leave the page");
    }

    bool FinishedPage() {
        m_driver.RunFor(300);
        Shot(kDownload, "finished");
        m_strInstallDir = m_driver.Call([] { return CInstallPublic::Instance()->GetInstallDir(); });
        m_bFinished = true;
        return true;
    }

    bool InstallFailedPage() {
        m_driver.RunFor(300);
        Shot(kDownload, "installation-failed");
        m_strReason = "installation failed: " + ShownReason();
        m_bInstallFailed = true;
        return true;
    }

    // The reason line as the page shows it, in the language of the run.
    std::string ShownReason() {
        const std::wstring reason = m_driver.GetText(kDownload, L"Download_Failure_Reason").value_or(L"");
        return reason.empty() ? std::string("(no reason shown)") : platform::WideToUtf8(reason);
    }

    int Percent() {
        const std::wstring text = m_driver.GetText(kDownload, L"DownloadPercent").value_or(L"");
        return text.empty() ? -1 : std::wcstol(text.c_str(), nullptr, 10);
    }
    bool Visible(const wchar_t* control) {
        return m_driver.IsVisible(kDownload, control).value_or(false);
    }
    bool Exists(const wchar_t* window) {
        return m_driver.FindWindow(window) != nullptr;
    }

    bool WaitFor(const std::function<bool()>& condition, int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(kPoll);
        }
        return true;
    }

    fs::path NextShotPath(const std::string& page) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%02d-", ++m_nShots);
        return m_options.screenshots / (prefix + page + ".png");
    }

    void Shot(const wchar_t* window, const std::string& page) {
        const fs::path path = NextShotPath(page);
        if (m_driver.Screenshot(window, platform::WideToUtf8(platform::FromPath(path))))
            std::printf("  %s\n", path.filename().string().c_str());
        else
            std::printf("  (no picture of %s)\n", page.c_str());
        std::fflush(stdout);
    }

    bool Fail(const char* what) {
        std::printf("demo: %s\n", what);
        return false;
    }

    toolkit::CTestDriver& m_driver;
    Options m_options;
    int m_nShots = 0;
    std::wstring m_strInstallDir;
    bool m_bFinished = false;
    bool m_bInstallFailed = false;
    std::string m_strReason;
};

}  // namespace

int Utf8Main(int argc, char** argv) {
    // Each line as it happens: the demo script shows it while the run goes on.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: %s --screenshots DIR [--outage-file FILE] [--language CODE]\n", argv[0]);
        return 2;
    }
    fs::create_directories(options->screenshots);

    toolkit::CTestDriver::COptions driverOptions;
    driverOptions.bHeadless = false;
#ifdef _WIN32
    driverOptions.pszSdlDriver = nullptr;  // the desktop's own windows: Win32's
#else
    driverOptions.pszSdlDriver = "x11";
#endif
    driverOptions.bManualClock = false;
    driverOptions.nTimeoutMs = 60000;
    toolkit::CTestDriver driver(driverOptions);
    std::atomic<bool> ended{false};
    if (!driver.Start([&] {
            RunInstaller(platform::ProgramFolder());
            ended = true;
        })) {
        std::fprintf(stderr, "demo: no X display to run the installer on\n");
        return 1;
    }

    CDemoRun run(driver, *options);
    bool ok = run.GoThrough();
    const std::set<uint32_t> before = ProductProcesses();
    if (ok) {
        // "Start Now" opens the product and ends the installer; a failed flow closes unasked.
        driver.Click(kDownload, run.Finished() ? L"StartNow" : L"closebtn");
        ok = driver.WaitUntil([&] { return ended.load() || driver.FindWindow(kManualOpen) != nullptr; });
        // An elevated installer starts nothing with its own rights: without a desktop shell to
        // start the product as the desktop's user (under Wine, none runs), it says how to start it.
        if (ok && !ended.load() && run.ToldToStartByHand()) {
            std::printf("  the product is to be started by hand: no desktop shell could start it\n");
            driver.Click(kManualOpen, L"Quitbtn");
            ok = driver.WaitUntil([&] { return ended.load(); });
        }
    }
    // The installer's windows go with it, as they would when its process ends.
    driver.Stop();
    if (ok && run.Finished()) {
        run.Product(before);
        std::printf("result: installed in %s\n", platform::WideToUtf8(run.InstallDir()).c_str());
        return 0;
    }
    if (ok && run.InstallFailed()) {
        std::printf("result: %s\n", run.Reason().c_str());
        return 3;
    }
    std::printf("result: %s\n", run.Reason().empty() ? "the installer did not finish" : run.Reason().c_str());
    return 1;
}
