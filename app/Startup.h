#pragma once
// The program's start-up, its sequence of top-level windows and its shutdown.
//
// Start-up, in this order: the skin folder as the toolkit's resource path and the folder that
// catalogue files arrive in (the installer's own, CLanguageManager::SetArrivalFolder), the crash report
// handler, the compatibility mark (only when its registry key exists), the transfer library,
// the configuration (Config.ini), DPI awareness and COM (platform/ProcessSetup.h: on Windows
// per-monitor awareness and a single-threaded apartment, left again at shutdown; a thread that
// cannot have one ends start-up with nothing shown; elsewhere both succeed), then
// the single-instance guard: a second instance goes straight to shutdown and shows nothing.
// Windows, each running the message loop to its end: the main window; when it asked to install
// (result code 1) and a previous installation is registered, the previous-installation dialog
// (going on only on result code 1); then the download window at the main window's saved
// position. Shutdown releases the installer state, the part-file merger and the message manager
// (which waits for its threads), and cleans up the transfer library last, when no worker can be
// inside it any more. The exit code is 0 on every path.
//
// Everything runs on the calling thread, which becomes the UI thread: under the toolkit's test
// driver, call Run (or RunInstaller) from the driver's set-up function.
#include <string>

class CStartup {
public:
    // programFolder: the folder holding "skin_anima", with a trailing separator. installerFolder:
    // the folder the installer lies in, where catalogue files may arrive, when the skin is not
    // beside it (an unpacked copy); empty when it is programFolder.
    explicit CStartup(std::wstring programFolder, std::wstring installerFolder = L"");
    CStartup(const CStartup&) = delete;
    CStartup& operator=(const CStartup&) = delete;

    // The whole sequence; always 0.
    int Run();

    // The steps of Run, in order. Prepare returns false when start-up cannot go on (COM);
    // IsAnotherInstanceRunning true when the guard is held elsewhere (this process then holds
    // nothing); RunMainWindow and ConfirmPreviousInstall true when start-up goes on.
    bool Prepare();
    bool IsAnotherInstanceRunning();
    bool RunMainWindow();
    bool ConfirmPreviousInstall();
    void RunDownloadWindow();
    void Shutdown();

    static constexpr const wchar_t* kInstanceName = L"QuaySetupApp";
    static constexpr const wchar_t* kCompatibilityKey =
        L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility "
        L"Assistant\\Persisted";

private:
    void WriteCompatibilityMark();

    std::wstring m_strProgramFolder;
    std::wstring m_strInstallerFolder;
    bool m_bComStarted = false;
    bool m_bTransferStarted = false;
};

// CStartup(programFolder, installerFolder).Run().
int RunInstaller(const std::wstring& programFolder, const std::wstring& installerFolder = L"");
