#pragma once
// The installer's second top-level window: it drives the whole download-and-install flow from the
// UI thread, through its download job alone (flow/DownloadJob.h). One second after it opens it asks
// the job for an update check; the job takes up the result (reuses complete earlier downloads or
// plans ranged downloads) and starts the download, join and install; the window shows the progress
// on its page control while the slide show plays, and ends on the finished, download-failed or
// installation-failed page. Every event of the flow's threads reaches it as a posted message; a
// failure is announced by a message and read from the job, for downloads and installation alike.
//
// All operations run on the UI thread, except the listeners (see MakeListeners), which run on the
// manager's threads and only post. The object is not deleted with its window (OnFinalMessage
// does nothing): its owner keeps it until the process ends, or at least until the message
// manager is released.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "download/DownloadInfo.h"
#include "download/UpdateCheck.h"
#include "flow/DownloadJob.h"
#include "flow/MsgManager.h"
#include "toolkit/UIlib.h"
#include "ui/BaseImpi.h"

class CDownloadFile;
class CDownloadMailbox;
class CDownloadUI;
class CFilesInUseQuestion;

class CDownloadFrame : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public CBaseImpi {
public:
    // Private messages; the first parameter is the message number itself.
    static constexpr UINT WM_DOWNLOAD_PROGRESS = WM_USER + 101;  // 1125, second: the progress record
    static constexpr UINT WM_DOWNLOAD_STEP = WM_USER + 102;      // 1126, second: the E_MSG_STEP
    static constexpr UINT WM_DOWNLOAD_FAILED = WM_USER + 103;    // 1127, second: the step, or 0
    // An update-check result waits in the mailbox.
    static constexpr UINT WM_UPDATE_CHECKED = WM_USER + 104;

    static constexpr UINT_PTR TIMER_SLIDE = 1;
    static constexpr UINT_PTR TIMER_RETRY_CHECK = 2;
    static constexpr UINT_PTR TIMER_FIRST_CHECK = 3;
    static constexpr UINT kSlideMs = 8000;
    static constexpr UINT kRetryCheckMs = 500;
    static constexpr UINT kFirstCheckMs = 1000;

    // Flow status in the installer state: going, or failed (the window may be closed).
    static constexpr int FLOW_GOING = 1;
    static constexpr int FLOW_FAILED = 3;

    CDownloadFrame();
    ~CDownloadFrame() override;

    LPCTSTR GetWindowClassName() const override { return L"DownloadFrame"; }
    UINT GetClassStyle() const override { return 0; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;
    void Notify(DuiLib::TNotifyUI& msg) override;
    LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    // Asks the download job for an update check of the configured address; its result comes back
    // to OnUpdateCheckResult on this thread.
    void RequestUpdateCheck();
    // Takes up an update-check result through the download job, starts the work and the slide
    // show. False (download-failed page follows) when the job could not take it up.
    // `checkFailure` is why the check gave an empty map; the failed page names it. `probes` is
    // what the check's probes found.
    bool OnUpdateCheckResult(const UrlSizeMap& map, const FailureReason& checkFailure = FailureReason(),
                             const ProbeTable& probes = ProbeTable());

    // Page changes.
    void ShowOfflinePage();
    void ShowFinishedPage();
    void ShowInstallErrorPage();
    void RetryDownload();

    // The close question: 0 (stay), 1 (close) or 2 (start the product, then close).
    int AskCloseQuestion();
    // Opens the installed product; a failure is not reported.
    void StartProduct();
    // Opens the offline download page when the update check gave one.
    void OpenOfflineDownload();
    // Opens the folder of the installer's log in the file manager.
    void OpenLogFolder();

    // Slide show on this window's animated layout.
    void ShowNextSlide();
    void PlaceSlideTexts(LPCTSTR pszTitle, LPCTSTR pszOne, LPCTSTR pszTwo, LPCTSTR pszThree, LPCTSTR pszAlign,
                         int x, int y);

    // The page control, or null when the layout lacks it.
    CDownloadUI* GetDownloadUI() const { return m_pDownloadUI; }
    const std::vector<std::shared_ptr<CDownloadFile>>& GetFiles() const { return m_job.Ranges(); }
    const std::wstring& GetUpdateMarker() const { return m_strUpdateMarker; }

private:
    struct CListeners {
        ProgressListener progress;
        StepListener step;
        ErrorListener error;
    };

    LRESULT OnCreate();
    LRESULT OnClose(bool& bHandled);
    void OnProgressMessage();
    void OnStepMessage(E_MSG_STEP step);
    void OnUpdateChecked();
    void OnFilesInUse();

    // The three listeners (OnProgressReport, OnStepWithTable, OnStepWithCode): on the manager's
    // threads they only fill the mailbox and post.
    CListeners MakeListeners() const;
    // Subscribes to the flow and starts installing (everything reused) or downloading.
    void StartWork(bool bAllReused);
    // The pages: which controls each shows or hides (kPageControls in the source), its background.
    enum EPage { PAGE_OFFLINE, PAGE_FINISHED, PAGE_INSTALL_ERROR, PAGE_WORKING, PAGE_COUNT };
    void ShowPage(EPage page);
    void SetVisible(LPCTSTR pszName, bool bVisible);
    void SetText(LPCTSTR pszName, const std::wstring& text);
    // The reason line and the log's path on a failed page.
    void ShowFailureLines(const FailureReason& failure);
    void HideResultLines();
    void SetBackground(LPCTSTR pszImage);
    void ClickClose();
    void ClickStartNow();

    // The members the flow works with, in the window's order.
    int m_nStartProduct = 0;
    CDownloadUI* m_pDownloadUI = nullptr;
    CDownloadJob m_job;                            // the files of the taken-up check and their ranges
    std::shared_ptr<CDownloadMailbox> m_pMailbox;  // holds the progress record under its lock
    std::wstring m_strUpdateMarker;                // the check whose result was taken up

    std::shared_ptr<CFilesInUseQuestion> m_pFilesInUse;
    // The failed page names the job's failure once; several ranges may announce theirs.
    bool m_bFailureShown = false;
};
