#include "app/Startup.h"

#include "app/TransferLibrary.h"
#include "download/PartMerger.h"
#include "flow/MsgManager.h"
#include "i18n/LanguageManager.h"
#include "platform/CrashReport.h"
#include "platform/DesktopUser.h"
#include "platform/InstallLog.h"
#include "platform/InstanceGuard.h"
#include "platform/Paths.h"
#include "platform/ProcessSetup.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/TextConv.h"
#include "state/InstallPublic.h"
#include "toolkit/UIlib.h"
#include "toolkit/UiScale.h"
#include "ui/BaseImpi.h"
#include "ui/DownloadFrame.h"
#include "ui/InstallCheckDialog.h"
#include "ui/MainWindow.h"

using namespace DuiLib;

namespace {

constexpr int kCreateWidth = 650;
constexpr int kCreateHeight = 520;

std::string Utf8(const std::wstring& text) {
    return platform::WideToUtf8(text);
}

// The settings the run works with, each with where it came from (the administrator's policy, or
// built in); the folders, not what they hold.
void LogSettings(CInstallPublic* state, const std::wstring& programFolder) {
    // An unset setting says what applies instead; a set one says where it came from.
    const auto line = [state](const char* what, const wchar_t* name, const std::wstring& value,
                              const char* unset) {
        platform::LogEvent("settings",
                           std::string(what) + " " +
                               (value.empty() ? std::string(unset)
                                              : Utf8(value) + " (" + state->GetSettingOrigin(name) + ")"));
    };
    platform::LogEvent("settings", "program folder " + Utf8(programFolder));
    line("update check", L"update_check_url", state->GetUpdateCheckUrl(), "(none)");
    line("offline download", L"offline_download_url", state->GetOfflineDownloadUrl(), "(none)");
    line("CA bundle", L"ca_bundle", state->GetCaBundle(), "(system store)");
    line("signing roots", L"signing_roots", state->GetSigningRoots(), "(system store)");
    line("registry root", L"registry_root", state->GetRegistryRoot(), "(default)");
    line("product publisher", L"product_publisher", state->GetProductPublisher(), "(the built-in pins)");
    line("framework publisher", L"framework_publisher", state->GetFrameworkPublisher(),
         "(the built-in pins)");
    line("revocation server offline", L"revocation_offline", state->GetRevocationOffline(),
         "allow (built in)");
    platform::LogEvent("settings", "downloads " + Utf8(state->GetDownloadsDir()));
}

}  // namespace

CStartup::CStartup(std::wstring programFolder, std::wstring installerFolder)
    : m_strProgramFolder(std::move(programFolder)), m_strInstallerFolder(std::move(installerFolder)) {}

int CStartup::Run() {
    if (Prepare() && !IsAnotherInstanceRunning() && RunMainWindow() && ConfirmPreviousInstall()) {
        RunDownloadWindow();
    }
    Shutdown();
    return 0;
}

bool CStartup::Prepare() {
    CPaintManagerUI::SetInstance(nullptr);
    CPaintManagerUI::SetResourcePath((m_strProgramFolder + L"skin_anima" + platform::kPathSeparator).c_str());
    CLanguageManager::Instance()->SetArrivalFolder(m_strInstallerFolder);
    platform::InstallCrashReportHandler(platform::DefaultCrashReportPath());
    WriteCompatibilityMark();
    m_bTransferStarted = StartTransferLibrary();
    // Before anything that logs, so that every event of the run is in the file.
    platform::OpenInstallLog(platform::DefaultInstallLogFolder());
    CInstallPublic::Instance()->ReadConfig(m_strProgramFolder);
    LogSettings(CInstallPublic::Instance(), m_strProgramFolder);
    if (!m_strInstallerFolder.empty())
        platform::LogEvent("settings", "installer folder " + Utf8(m_strInstallerFolder));
    // Set by the manifest or the desktop backend before any window; an unaware process would be
    // told the system's scale, not the monitor's.
    platform::LogEvent("app", "DPI awareness " + platform::DescribeDpiAwareness());
    // The owner's scale wins over the desktop's; before the first window, which fixes it.
    const double setting = CInstallPublic::Instance()->GetUiScale();
    if (setting > 0) toolkit::SetScaleOverride(setting);
    platform::LogEventF("ui", "screen scale %.2f from %s", toolkit::CurrentScale(),
                        setting > 0 ? "the ui_scale setting" : "the desktop");
    std::string reason;
    m_bComStarted = platform::EnterComApartment(reason);
    if (!m_bComStarted) platform::LogEvent("app", "COM did not start: " + reason + "; no window is shown");
    return m_bComStarted;
}

void CStartup::WriteCompatibilityMark() {
    auto registry = platform::Registry();
    if (registry->OpenKey(platform::RegHive::CurrentUser, kCompatibilityKey, 0) != platform::kErrorSuccess)
        return;
    // The whole path, however long: the mark of a path cut short would name another file.
    const std::wstring exe = platform::ExecutablePath();
    if (exe.empty()) return;
    platform::RegValue mark;
    mark.type = platform::RegType::Dword;
    mark.number = 1;
    registry->SetValue(platform::RegHive::CurrentUser, kCompatibilityKey, exe, 0, mark, false);
}

bool CStartup::IsAnotherInstanceRunning() {
#ifdef _WIN32
    // Whose folders the download and the log use, once the log is open to say so.
    platform::LogEvent("app", platform::DescribeDesktopSession());
#endif
    if (!CInstallPublicPtr::Guard()->OpenInstanceGuard(kInstanceName)) return false;
    platform::LogEvent("app", "another installation is in progress");
    std::wstring folder;
    platform::ShellFolders()->RuntimeFolder(folder);
    const bool shown = platform::CInstanceGuard::ShowHolderWindow(folder, kInstanceName);
    platform::LogEvent("app", shown ? "its window was brought to the front"
                                    : "its window could not be brought to the front");
    return true;
}

bool CStartup::RunMainWindow() {
    auto* window = new CMainWindow(m_strProgramFolder);
    // Without a window there is nothing to wait for (the object is not deleted: a window that
    // failed during creation may already have deleted it).
    if (window->Create(nullptr, CMainWindow::kTitle, kSkinnedWindowStyle, 0, 0, 0, kCreateWidth,
                       kCreateHeight) == nullptr) {
        return false;
    }
    window->CenterWindow();
    window->ShowWindow(true, true);
    ::SetActiveWindow(window->GetHWND());
    CPaintManagerUI::MessageLoop();
    return CInstallPublic::Instance()->GetResult() == 1;
}

bool CStartup::ConfirmPreviousInstall() {
    CInstallPublic* state = CInstallPublic::Instance();
    if (!state->FindPreviousInstall() && !state->FindPreviousInstallWow()) return true;
    CInstallCheckDialog dialog;
    return dialog.RunCentred(L"CInstallCheckDialog") == 1;
}

void CStartup::RunDownloadWindow() {
    const CInstallPublic* state = CInstallPublic::Instance();
    platform::LogEventF("settings", "install folder %s, language %s, experience programme %s",
                        Utf8(state->GetInstallDir()).c_str(), Utf8(state->GetLanguage()).c_str(),
                        state->GetExperience() ? "on" : "off");
    // Not deleted with its window: the object stays until the process ends.
    CWindowWnd* window = new CDownloadFrame();
    if (window->Create(nullptr, L"Online Download", kSkinnedWindowStyle, 0, 0, 0, kCreateWidth,
                       kCreateHeight) == nullptr) {
        return;
    }
    const InstallPoint pt = CInstallPublic::Instance()->GetSavedWindowPos();
    ::SetWindowPos(window->GetHWND(), nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
    ::ShowWindow(window->GetHWND(), SW_SHOW);
    CPaintManagerUI::MessageLoop();
}

void CStartup::Shutdown() {
    if (m_bComStarted) platform::LeaveComApartment();
    m_bComStarted = false;
    CInstallPublic::Release();
    CPartMerger::Release();
    CMsgManager::Release();
    // Last, unlike the classic order: every worker that could be inside the library has ended.
    if (m_bTransferStarted) StopTransferLibrary();
    m_bTransferStarted = false;
    CLanguageManager::Instance()->SetArrivalFolder(L"");
    platform::LogEvent("app", "end");
    platform::CloseInstallLog();
}

int RunInstaller(const std::wstring& programFolder, const std::wstring& installerFolder) {
    CStartup startup(programFolder, installerFolder);
    return startup.Run();
}
