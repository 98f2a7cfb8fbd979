#pragma once
// The hub between the download window and the worker side: runs the update check on a thread of
// its own, holds the ranged downloads, reports their combined progress about twice a second,
// starts the merge once every range is done, queues one runner per ready setup file, runs the
// runners one after another on the install thread, and finally tells whether the product is
// installed. Listeners are called on the worker thread that emits; nothing here knows windows.
// A file that changed on the server during its download starts over once, from a new probe: its
// ranges are stopped and replaced, its parts and record deleted; a second change in a row is a
// failure like any other. A joined file whose update check named a digest must match it before
// its setup is queued; one that does not is deleted and the download fails as damaged.
#include <atomic>
#include <boost/signals2/signal.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "download/DownloadInfo.h"
#include "download/PartMerger.h"
#include "download/SpeedWindow.h"
#include "download/TransferPolicy.h"
#include "download/UpdateCheck.h"
#include "state/FailureReason.h"

class CDownloadFile;
class IOLInteract;

enum E_MSG_STEP {
    STEP_DOWNLOAD = 1,
    STEP_INSTALL_DONE = 2,
    STEP_INSTALL_FAILED = 3,
    STEP_MERGE = 4,
};

inline constexpr int STATE_DOWNLOADING = 1;
inline constexpr int STATE_INSTALLING = 2;
inline constexpr int STATE_IDLE = 3;
inline constexpr int STATE_MERGING = 4;
inline constexpr int STATE_FINISHED = 5;

using StepTable = std::map<std::wstring, std::wstring>;
using ProgressListener = std::function<void(const _tagDownloadInfo&)>;
using StepListener = std::function<void(const StepTable&, const E_MSG_STEP&)>;
// A range gave up; the reason tells why.
using ErrorListener = std::function<void(const FailureReason&, const E_MSG_STEP&)>;
// The check's result; when the map is empty, the reason tells why. The probes hold what each
// listed address's probe found (ranges served, why it gave no size).
using UpdateResultCallback = std::function<bool(const UrlSizeMap&, const FailureReason&, const ProbeTable&)>;

class CMsgManager {
public:
    // The process-wide manager, made on first use (thread-safe).
    static CMsgManager* Instance();
    // Destroys it: stops the timer and waits for every thread it owns. Safe when never made.
    static void Release();

    CMsgManager();
    ~CMsgManager();
    CMsgManager(const CMsgManager&) = delete;
    CMsgManager& operator=(const CMsgManager&) = delete;

    // The settings the update check, and a restarted file's probe and ranges, transfer with. Until
    // set, those the installer state holds when they are needed. Any thread.
    void SetTransferSettings(const download::TransferSettings& settings);
    download::TransferSettings GetTransferSettings() const;
    // Starts an update check on a thread of its own; an earlier check still running is left to
    // finish by itself. The callback is called once per check, on that check's thread.
    void StartUpdateCheck(const std::string& url, UpdateResultCallback callback);
    // Installs the range's callbacks and the manager's speed meter and registers it (before its
    // first Start).
    void AddDownload(const std::shared_ptr<CDownloadFile>& download);
    // Connects the three listeners, enters the downloading state and starts the progress timer.
    void StartProgress(ProgressListener progress, StepListener step, ErrorListener error);
    // Ends the progress timer and waits for it.
    void StopProgress();
    // Stop or Start every registered range, on a thread of their own; return at once. A resume
    // starts the speed measurement afresh. This is the only walk that stops ranges.
    void StopDownloadsAsync();
    void ResumeDownloadsAsync();
    // Waits until the last stop-all walk has stopped every range it found (UI thread; blocks for
    // at most the ranges' transfer time limits).
    void WaitForStopAll();
    // Queues a runner for a ready setup file (none when Config.ini names no runner for it).
    void AddInstaller(const std::wstring& path);
    void ClearInstallers();
    // Runs the queued runners one after another on the install thread.
    void RunInstallers();
    int GetState() const { return m_nState.load(); }
    // Why the flow failed: the first failure kept since the progress started, the downloads
    // resumed or the failure was cleared. This is the flow's one failure: the take-up, the
    // ranges, the restart, the merge and the runners all keep theirs here. Any thread.
    FailureReason GetFailure() const;
    // Keeps `failure` unless an earlier one is kept (a "no failure" is ignored). Any thread.
    void NoteFailure(const FailureReason& failure);
    // Forgets the kept failure (a new take-up, a resume). Any thread.
    void ClearFailure();
    // The state's name in the log ("idle", "downloading", ...); "unknown" for another number.
    static const char* StateName(int state);

    // Callbacks given to the ranges, the merger and the runners (public for tests).
    void OnPartProgress(const _tagDownloadInfo& info);
    void OnPartFinished(const std::wstring& target);
    void OnPartFailed(const FailureReason& failure);
    void OnMerged(const MergeResult& result, const FailureReason& failure = FailureReason());
    // How many times a file changed on the server and its download started over (for tests).
    int GetRestartCount() const { return m_nRestarts.load(); }
    void OnInstallProgress(const std::wstring& name, const double& percent);

private:
    void TimerLoop();
    void InstallLoop();
    void ReportProgress();
    void ReportComplete();
    // Every change of m_nState: writes the log line "state a -> b, why".
    void SetState(int state, const char* why);
    // A copy of the registered ranges, taken under the list lock only (never held while a range
    // is stopped or started, so a range's own callbacks can always take it).
    std::vector<std::shared_ptr<CDownloadFile>> Downloads();
    // What a report that `name` changed on the server leads to: starting over (the first report
    // since the downloads last started), nothing (the restart is under way), or the failure (the
    // new plan met a change too).
    enum class ERestart { Pending, Start, Fail };
    ERestart TakeRestart(const std::string& name);
    void EndRestart(const std::string& name);
    // Stops the ranges of `name`, deletes their parts and record, probes the address again and
    // registers and starts a new plan in their place (restart thread).
    void RestartChangedFile(const std::string& name);

    std::thread m_thTimer;
    std::thread m_thStopAll;
    std::thread m_thResumeAll;
    std::thread m_thUpdate;
    std::atomic<bool> m_bStop{false};
    std::mutex m_mtxDownloads;  // held by the stop-all and resume-all walks
    std::mutex m_mtxList;       // guards m_vecDownloads itself
    boost::signals2::signal<void(const _tagDownloadInfo&)> m_sigProgress;
    boost::signals2::signal<void(const StepTable&, const E_MSG_STEP&)> m_sigStep;
    boost::signals2::signal<void(const FailureReason&, const E_MSG_STEP&)> m_sigError;
    std::chrono::system_clock::time_point m_tLastReport;
    std::vector<std::shared_ptr<CDownloadFile>> m_vecDownloads;
    std::atomic<int> m_nState{STATE_IDLE};
    std::thread m_thInstall;
    std::mutex m_mtxFinish;
    bool m_bMergeStarted = false;
    std::deque<std::unique_ptr<IOLInteract>> m_queInstallers;
    // Guards the queue: filled by the window's or the merger's thread, consumed by the install thread.
    std::mutex m_mtxInstallers;
    // The one installation record, reused for every installation report.
    _tagDownloadInfo m_installRecord;
    // Which queued setup runs (from 1) and how many were queued when the install thread began.
    std::atomic<int> m_nSetup{0};
    std::atomic<int> m_nSetups{0};
    // Counts the bytes every registered range writes; the shown speed and time left come from it.
    const std::shared_ptr<CSpeedWindow> m_pSpeed = std::make_shared<CSpeedWindow>();
    // Serialises the threads that start and join the manager's threads.
    std::mutex m_mtxThreads;
    mutable std::mutex m_mtxFailure;
    FailureReason m_failure;  // guarded by m_mtxFailure
    // Per file that changed since the downloads last (re)started: Start while it starts over,
    // Fail once it has; absent (Pending) before. Guarded by m_mtxFailure.
    std::map<std::string, ERestart> m_mapRestarted;
    std::mutex m_mtxRestarts;  // guards m_vecRestarts
    std::vector<std::thread> m_vecRestarts;
    std::atomic<int> m_nRestarts{0};
    std::atomic<bool> m_bDamaged{false};  // a joined file failed its digest
    mutable std::mutex m_mtxSettings;
    std::optional<download::TransferSettings> m_settings;  // guarded by m_mtxSettings
};
