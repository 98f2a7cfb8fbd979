#include "ui/DownloadFrame.h"

#include <cstdint>
#include <ctime>

#include "download/DownloadFile.h"
#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "platform/ShellOpen.h"
#include "platform/TextConv.h"
#include "platform/WebAddress.h"
#include "state/InstallPublic.h"
#include "ui/CloseDialog.h"
#include "ui/Download.h"
#include "ui/DownloadMailbox.h"
#include "ui/DownloadUI.h"
#include "ui/FailureText.h"
#include "ui/FilesInUseDialog.h"
#include "ui/FilesInUseQuestion.h"
#include "ui/ManualOpenDialog.h"
#include "ui/WindowTitles.h"
#include "ui/transitions/SlideShow.h"

using namespace DuiLib;

namespace {

constexpr const wchar_t* kLayout = L"DownloadUI.xml";

CInstallPublic* State() {
    return CInstallPublic::Instance();
}

// What a page does to a control: leaves it as it is, hides or shows it.
enum class EShow : char { Keep, Hide, Show };

struct CPageControl {
    const wchar_t* pszName;
    EShow show[4];  // by EPage: offline, finished, install error, working
};

constexpr EShow K = EShow::Keep;
constexpr EShow H = EShow::Hide;
constexpr EShow S = EShow::Show;

// The pages as data: each control, and what the offline, finished, installation-failed and
// working pages do with it (K keeps, H hides, S shows). A control the layout lacks is passed over.
constexpr CPageControl kPageControls[] = {
    {L"DownloadCtrl", {H, H, H, S}},
    {L"HorzontalLayout_Download_Nomal", {H, K, H, S}},
    {L"HorzontalLayout_Download_Offline", {S, K, H, H}},
    {L"HorzontalLayout_Install_Error", {K, K, S, K}},
    {L"Title", {S, S, S, H}},
    {L"AnimLayout", {H, H, H, S}},
    {L"Download_Page_Nomal", {K, K, H, K}},
    {L"Download_Page_Offline", {S, H, H, H}},
    {L"Download_Page_Over", {K, S, H, K}},
    {L"Download_Page_Error", {K, K, S, K}},
    {L"StartNow", {K, S, K, K}},
    {L"minbtn", {H, H, H, S}},
    {L"closebtn", {S, S, S, H}},
};

// The background picture of each page, by EPage.
constexpr const wchar_t* kPageBackgrounds[] = {L"file='NetFaild.png'", L"file='Download.png'",
                                               L"file='InstallFaild.png'", L""};

}  // namespace

CDownloadFrame::CDownloadFrame() {
    SetTitleKey(kSetupTitleKey);
    for (const wchar_t* name :
         {L"DownloadLable", L"Download_PageNomal_Title", L"Download_PageNomal_Text",
          L"Download_PageOffline_Title", L"Download_PageOffline_Text", L"Download_PageOver_Title",
          L"Download_PageOver_Text", L"Download_PageError_Title", L"Download_PageError_Text", L"DownloadNow",
          L"StartNow", L"Offlinedownload", L"Restartdownload", L"RestartInstall",
          L"OfflinedownloadInstall"}) {
        AddTranslatedControl(name);
    }
}

CDownloadFrame::~CDownloadFrame() {
    if (m_pFilesInUse) m_pFilesInUse->Cancel();
}

// Messages ---------------------------------------------------------------------------------

LRESULT CDownloadFrame::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT lRes = 0;
    switch (uMsg) {
        case WM_CREATE:
            return OnCreate();
        case WM_DESTROY:
            // A question the install thread still waits for can no longer be answered here.
            if (m_pFilesInUse) m_pFilesInUse->Cancel();
            ::PostQuitMessage(0);
            return 0;
        case WM_CLOSE: {
            bool bHandled = false;
            lRes = OnClose(bHandled);
            if (bHandled) return lRes;
            return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
        }
        case WM_NCCALCSIZE:
        case WM_NCPAINT:
        case WM_NCLBUTTONDBLCLK:
            return 0;  // no frame to draw, and a double click does not maximise
        case WM_TIMER: {
            BOOL bHandled = TRUE;
            return OnTimer(uMsg, wParam, lParam, bHandled);
        }
        case WM_DOWNLOAD_PROGRESS:
            OnProgressMessage();
            break;  // on to the paint manager and default handling, which ignore it
        case WM_DOWNLOAD_STEP:
            OnStepMessage(static_cast<E_MSG_STEP>(lParam));
            break;
        case WM_DOWNLOAD_FAILED:
            ShowOfflinePage();
            return 0;
        case WM_UPDATE_CHECKED:
            OnUpdateChecked();
            return 0;
        case CFilesInUseQuestion::WM_FILES_IN_USE:
            OnFilesInUse();
            return 0;
        case WM_PAINT:
            if (::IsIconic(m_hWnd)) return 0;
            break;
        default:
            // WM_SIZE, WM_GETMINMAXINFO, WM_NCHITTEST, WM_SYSCOMMAND. After WM_SYSCOMMAND the
            // window may be gone (SC_CLOSE): nothing more is touched then.
            if (HandleTopLevelMessage(m_hWnd, uMsg, wParam, lParam, lRes)) return lRes;
            break;
    }
    if (m_PaintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CDownloadFrame::OnFinalMessage(HWND) {}

LRESULT CDownloadFrame::OnCreate() {
    m_pMailbox = std::make_shared<CDownloadMailbox>(m_hWnd);
    m_pFilesInUse = std::make_shared<CFilesInUseQuestion>(m_hWnd);
    // Runners made from now on ask this window.
    m_job.SetFilesInUsePrompt(m_pFilesInUse);

    CDownload builder;
    LoadSkin(*this, *this, kLayout, &builder);
    m_pDownloadUI = dynamic_cast<CDownloadUI*>(m_PaintManager.FindControl(L"DownloadCtrl"));
    if (m_pDownloadUI != nullptr) {
        m_pDownloadUI->InitPage();
        m_pDownloadUI->ShowChecking();  // the first check follows in a moment
    }
    TranslateControls();
    ::SetTimer(m_hWnd, TIMER_FIRST_CHECK, kFirstCheckMs, nullptr);
    return 0;
}

LRESULT CDownloadFrame::OnClose(bool& bHandled) {
    const int state = m_job.State();
    if (state == STATE_FINISHED || state == STATE_IDLE || State()->GetFlowStatus() == FLOW_FAILED) {
        State()->SetResult(m_nStartProduct);
        bHandled = false;  // default handling destroys the window; WM_DESTROY ends the loop
        return 0;
    }
    // Downloading, joining or installing, and nothing failed: the window stays.
    bHandled = true;
    return 0;
}

LRESULT CDownloadFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    bHandled = TRUE;
    switch (wParam) {
        case TIMER_SLIDE:
            ShowNextSlide();
            break;
        case TIMER_RETRY_CHECK:
            ::KillTimer(m_hWnd, TIMER_RETRY_CHECK);
            RequestUpdateCheck();
            break;
        case TIMER_FIRST_CHECK:
            ::KillTimer(m_hWnd, TIMER_FIRST_CHECK);
            RequestUpdateCheck();
            break;
        default:
            break;
    }
    return 0;
}

void CDownloadFrame::OnProgressMessage() {
    if (m_pDownloadUI == nullptr || m_pDownloadUI->GetContent() == nullptr) return;
    m_pDownloadUI->ShowProgress(m_pMailbox->TakeProgress());
}

void CDownloadFrame::OnStepMessage(E_MSG_STEP step) {
    if (m_pDownloadUI == nullptr || m_pDownloadUI->GetContent() == nullptr) return;
    switch (step) {
        case STEP_DOWNLOAD:
            m_job.Stop();  // their workers have ended: this only collects them
            m_pDownloadUI->ResetForInstall();
            break;
        case STEP_INSTALL_DONE:
            ShowFinishedPage();
            break;
        case STEP_INSTALL_FAILED:
            ShowInstallErrorPage();
            break;
        case STEP_MERGE:
            m_pDownloadUI->ShowStatus(L"Preparing\u2026");
            break;
        default:
            break;
    }
}

void CDownloadFrame::OnUpdateChecked() {
    CDownloadMailbox::CUpdateResult result;
    if (!m_pMailbox->TakeUpdateResult(result)) return;
    // A check whose result comes after another one was taken up is stale: the work it would
    // plan is already under way.
    if (!m_strUpdateMarker.empty()) return;
    OnUpdateCheckResult(result.map, result.failure, result.probes);
}

void CDownloadFrame::OnFilesInUse() {
    std::wstring setupName;
    if (!m_pFilesInUse || !m_pFilesInUse->Pending(setupName)) return;
    CFilesInUseDialog dialog;
    m_pFilesInUse->Answer(dialog.Ask(m_hWnd, setupName));
}

// Flow -------------------------------------------------------------------------------------

void CDownloadFrame::RequestUpdateCheck() {
    if (m_pDownloadUI != nullptr && m_pDownloadUI->GetContent() != nullptr) m_pDownloadUI->ShowChecking();
    const std::string url = platform::WideToUtf8(State()->GetUpdateCheckUrl());
    std::shared_ptr<CDownloadMailbox> mailbox = m_pMailbox;
    // On the check's worker: keep the result for the UI thread and return at once.
    m_job.RequestUpdateCheck(
        url, [mailbox](const UrlSizeMap& map, const FailureReason& failure, const ProbeTable& probes) {
            mailbox->PutUpdateResult({map, failure, probes});
            mailbox->Post(WM_UPDATE_CHECKED, WM_UPDATE_CHECKED, 0);
            return true;
        });
}

bool CDownloadFrame::OnUpdateCheckResult(const UrlSizeMap& map, const FailureReason& checkFailure,
                                         const ProbeTable& probes) {
    const DownloadJobResult taken = m_job.TakeUp(map, checkFailure, probes);
    if (!taken.Taken()) {
        if (m_job.Files().empty()) m_strUpdateMarker.clear();  // the marker stands only for a held take-up
        // The job keeps the failure; the page reads it from there.
        ::PostMessageW(m_hWnd, WM_DOWNLOAD_FAILED, WM_DOWNLOAD_FAILED, 0);
        return false;
    }
    m_strUpdateMarker = State()->GetUpdateCheckUrl();
    StartWork(taken.outcome == DownloadJobOutcome::InstallOnly);
    ::KillTimer(m_hWnd, TIMER_SLIDE);
    ShowNextSlide();
    ::SetTimer(m_hWnd, TIMER_SLIDE, kSlideMs, nullptr);
    return true;
}

void CDownloadFrame::StartWork(bool bAllReused) {
    if (bAllReused) {
        if (m_pDownloadUI != nullptr) m_pDownloadUI->ResetForInstall();
        SetVisible(L"AnimLayout", true);
    } else if (m_pDownloadUI != nullptr) {
        m_pDownloadUI->ShowDownloading();
    }
    const CListeners listeners = MakeListeners();
    m_job.Start(listeners.progress, listeners.step, listeners.error);
}

CDownloadFrame::CListeners CDownloadFrame::MakeListeners() const {
    std::shared_ptr<CDownloadMailbox> mailbox = m_pMailbox;
    CListeners listeners;
    listeners.progress = [mailbox](const _tagDownloadInfo& info) {  // OnProgressReport
        mailbox->PutProgress(info);
        mailbox->Post(WM_DOWNLOAD_PROGRESS, WM_DOWNLOAD_PROGRESS,
                      reinterpret_cast<LPARAM>(mailbox->ProgressAddress()));
    };
    listeners.step = [mailbox](const StepTable&, const E_MSG_STEP& step) {  // OnStepWithTable
        mailbox->Post(WM_DOWNLOAD_STEP, WM_DOWNLOAD_STEP, step);
    };
    // The flow keeps the failure before it announces it; the page reads it from the job.
    listeners.error = [mailbox](const FailureReason&, const E_MSG_STEP& step) {  // OnStepWithCode
        mailbox->Post(WM_DOWNLOAD_FAILED, WM_DOWNLOAD_FAILED, step);
    };
    return listeners;
}

// Pages ------------------------------------------------------------------------------------

void CDownloadFrame::ShowPage(EPage page) {
    for (const CPageControl& control : kPageControls) {
        const EShow show = control.show[page];
        if (show != EShow::Keep) SetVisible(control.pszName, show == EShow::Show);
    }
    SetBackground(kPageBackgrounds[page]);
    if (page != PAGE_WORKING) ::KillTimer(m_hWnd, TIMER_SLIDE);
}

void CDownloadFrame::ShowOfflinePage() {
    // Several ranges may give up one after another: the page names the flow's one failure once.
    if (!m_bFailureShown) {
        const FailureReason failure = m_job.Failure();
        platform::LogEvent("page", "download failed: " + DescribeFailure(failure));
        ShowFailureLines(failure);
    }
    State()->SetFlowStatus(FLOW_FAILED);
    m_job.Stop();  // the part files stay, so a retry resumes
    ShowPage(PAGE_OFFLINE);
}

void CDownloadFrame::ShowFinishedPage() {
    platform::LogEvent("page", "finished");
    HideResultLines();
    SetText(L"Download_Installed_In", InstalledInText(State()->GetInstallDir()));
    SetVisible(L"Download_Installed_In", true);
    ShowPage(PAGE_FINISHED);
}

void CDownloadFrame::ShowInstallErrorPage() {
    const FailureReason failure = m_job.Failure();
    platform::LogEvent("page", "installation failed: " + DescribeFailure(failure));
    ShowFailureLines(failure);
    State()->SetFlowStatus(FLOW_FAILED);
    ShowPage(PAGE_INSTALL_ERROR);
}

void CDownloadFrame::RetryDownload() {
    platform::LogEvent("page", "retry");
    m_bFailureShown = false;
    HideResultLines();
    State()->SetFlowStatus(FLOW_GOING);
    ShowPage(PAGE_WORKING);
    if (m_strUpdateMarker.empty() || !m_job.Resume()) {  // Resume: every range from its part file
        ::SetTimer(m_hWnd, TIMER_RETRY_CHECK, kRetryCheckMs, nullptr);  // no check taken up: check again
        return;
    }
    ::KillTimer(m_hWnd, TIMER_SLIDE);
    ::SetTimer(m_hWnd, TIMER_SLIDE, kSlideMs, nullptr);
}

void CDownloadFrame::SetVisible(LPCTSTR pszName, bool bVisible) {
    if (CControlUI* control = m_PaintManager.FindControl(pszName)) control->SetVisible(bVisible);
}

void CDownloadFrame::SetText(LPCTSTR pszName, const std::wstring& text) {
    if (CControlUI* control = m_PaintManager.FindControl(pszName)) control->SetText(text.c_str());
}

void CDownloadFrame::ShowFailureLines(const FailureReason& failure) {
    m_bFailureShown = true;
    const std::wstring reason = FailureText(failure, State()->GetInstallDir());
    SetText(L"Download_Failure_Reason", reason);
    SetVisible(L"Download_Failure_Reason", !reason.empty());
    const std::wstring log = LogPathText(platform::InstallLogPath());
    SetText(L"Download_Log_Path", log);
    SetVisible(L"Download_Log_Path", !log.empty());
    SetVisible(L"Download_Installed_In", false);
}

void CDownloadFrame::HideResultLines() {
    SetVisible(L"Download_Failure_Reason", false);
    SetVisible(L"Download_Log_Path", false);
    SetVisible(L"Download_Installed_In", false);
}

void CDownloadFrame::SetBackground(LPCTSTR pszImage) {
    if (CControlUI* background = m_PaintManager.FindControl(L"VerticalLayout_background")) {
        background->SetBkImage(pszImage);
    }
}

// Buttons ----------------------------------------------------------------------------------

void CDownloadFrame::Notify(TNotifyUI& msg) {
    if (msg.sType != L"click" || msg.pSender == nullptr) return;
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"closebtn") {
        ClickClose();
    } else if (name == L"minbtn") {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == L"Restartdownload") {
        RetryDownload();
    } else if (name == L"RestartInstall") {
        m_nStartProduct = 0;
        m_job.End();
        State()->SetResult(m_nStartProduct);
        PostMessage(WM_CLOSE);
    } else if (name == L"Offlinedownload" || name == L"OfflinedownloadInstall") {
        OpenOfflineDownload();
    } else if (name == L"StartNow") {
        ClickStartNow();
    } else if (name == L"Download_Log_Path") {
        OpenLogFolder();
    }
}

void CDownloadFrame::ClickClose() {
    if (State()->GetFlowStatus() == FLOW_GOING) {
        const int answer = AskCloseQuestion();
        if (answer == 0) return;  // the window stays
        if (answer == 2) StartProduct();
    }
    m_nStartProduct = 0;
    m_job.End();
    State()->SetResult(m_nStartProduct);
    PostMessage(WM_CLOSE);  // the close rule decides
}

void CDownloadFrame::ClickStartNow() {
    StartProduct();
    m_nStartProduct = 1;
    m_job.End();
    State()->SetResult(m_nStartProduct);
    ::PostQuitMessage(0);  // the loop ends; the window is not closed first
}

int CDownloadFrame::AskCloseQuestion() {
    CCloseDialog dialog;
    return dialog.RunOver(m_hWnd, L"CCloseDialog");
}

void CDownloadFrame::StartProduct() {
    const std::wstring path = State()->GetInstallDir() + State()->GetDefaultExeName();
    const size_t slash = path.rfind(platform::kPathSeparator);
    const std::wstring folder = (slash == std::wstring::npos || slash == 0) ? L"" : path.substr(0, slash);
    if (!StartInstalledProgram(path, folder, SW_SHOW))
        TellToOpenManually(m_hWnd, CManualOpenDialog::Target::Program, path);
}

void CDownloadFrame::OpenOfflineDownload() {
    // The server's address when it sent a usable one; otherwise (no answer, or an address that is
    // refused) the built-in offline page, so the button always leads somewhere.
    const std::wstring server = State()->GetOfflineUrl();
    const bool usable = IsWebAddress(server);
    if (!server.empty() && !usable) OpenWebAddress(server, SW_SHOWNORMAL);  // refused; this logs why
    const std::wstring address = usable ? server : State()->GetOfflineDownloadUrl();
    // A refused address is none to copy either; one the desktop could not open is shown instead.
    const std::wstring shown = ShellReadyWebAddress(address);
    if (!OpenWebAddress(address, SW_SHOWNORMAL) && !shown.empty())
        TellToOpenManually(m_hWnd, CManualOpenDialog::Target::Address, shown);
}

void CDownloadFrame::OpenLogFolder() {
    const std::wstring path = platform::InstallLogPath();
    const size_t slash = path.rfind(platform::kPathSeparator);
    if (slash == std::wstring::npos || slash == 0) return;
    const std::wstring folder = path.substr(0, slash);
    if (!OpenLocalFolder(folder, SW_SHOWNORMAL))
        TellToOpenManually(m_hWnd, CManualOpenDialog::Target::Folder, folder);
}

// Slides -----------------------------------------------------------------------------------

void CDownloadFrame::ShowNextSlide() {
    CSlideShow::ShowNext(&m_PaintManager);
}

void CDownloadFrame::PlaceSlideTexts(LPCTSTR pszTitle, LPCTSTR pszOne, LPCTSTR pszTwo, LPCTSTR pszThree,
                                     LPCTSTR pszAlign, int x, int y) {
    CSlideShow::PlaceTexts(&m_PaintManager, pszTitle, pszOne, pszTwo, pszThree, pszAlign, x, y);
}
