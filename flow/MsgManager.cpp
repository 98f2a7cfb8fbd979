/*
 * Runs the download-and-install flow behind the job, on threads of its own. A timer thread reports
 * combined progress every half second, and range workers call back as their parts finish or fail.
 * A finished set of ranges goes to the part merger, whose outcome queues installers that an
 * install thread runs one after another. The flow's state, its first failure and the restart
 * record per file are shared across these threads under separate mutexes. m_mtxDownloads keeps the
 * stop-all, resume-all and restart walks from overlapping, and m_mtxList guards the range list
 * itself. StartProgress must connect the listeners before the signals fire; m_bStop ends the timer
 * once the merge starts or the setups end.
 */
#include "flow/MsgManager.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>

#include "download/DownloadFile.h"
#include "download/DownloadTotals.h"
#include "download/ExpectedDigest.h"
#include "download/PartsRecord.h"
#include "download/PartsResume.h"
#include "download/PlanRanges.h"
#include "platform/FilePath.h"
#include "platform/FileTime.h"
#include "platform/FinalPath.h"
#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "platform/ProcessWide.h"
#include "platform/TextConv.h"
#include "runners/OLInteractFactory.h"
#include "state/InstallPublic.h"

namespace {

// Progress is reported when more than 500 ms have passed since the last report; between checks the
// timer sleeps in 50 ms steps.
constexpr auto kReportInterval = std::chrono::milliseconds(500);

void RemoveFile(const std::wstring& path) {
    std::error_code ec;
    // Errors go to ec and are ignored, so a missing file is no failure.
    std::filesystem::remove(platform::ToPath(path), ec);
}

void JoinIfJoinable(std::thread& thread) {
    if (thread.joinable()) thread.join();
}

// A setup whose signature was refused must not stay under the genuine file's name; only a file in
// the Downloads folder is ours to delete, judged by where the opened file really lies (a link or
// junction on the way is refused), and deleted through that handle.
void RemoveRefusedSetup(const std::wstring& path) {
    const std::wstring downloads = CInstallPublic::Instance()->GetDownloadsDir();
    // A downloads folder path of one character or none gives no folder to bound the deletion, so
    // nothing is deleted.
    if (downloads.size() <= 1) return;
    const bool removed = platform::RemoveFileIn(path, downloads);
    platform::LogEventF("signature", "%s the refused %s", removed ? "deleted" : "did not delete",
                        platform::WideToUtf8(path).c_str());
}

}  // namespace

CMsgManager* CMsgManager::Instance() {
    // Created on the first call. Release drops it, so a later call makes a new one.
    return platform::ProcessWide<CMsgManager>().Get([] { return new CMsgManager(); });
}

void CMsgManager::Release() {
    platform::ProcessWide<CMsgManager>().Reset();
}

CMsgManager::CMsgManager() = default;

CMsgManager::~CMsgManager() {
    // Set before the joins so that the timer loop ends. Every thread is joined before the members
    // it uses are destroyed.
    m_bStop = true;
    std::lock_guard<std::mutex> lock(m_mtxThreads);
    JoinIfJoinable(m_thTimer);
    JoinIfJoinable(m_thInstall);
    JoinIfJoinable(m_thStopAll);
    JoinIfJoinable(m_thResumeAll);
    JoinIfJoinable(m_thUpdate);
    std::lock_guard<std::mutex> restarts(m_mtxRestarts);
    for (std::thread& thread : m_vecRestarts) JoinIfJoinable(thread);
}

void CMsgManager::SetTransferSettings(const download::TransferSettings& settings) {
    std::lock_guard<std::mutex> lock(m_mtxSettings);
    m_settings = settings;
}

download::TransferSettings CMsgManager::GetTransferSettings() const {
    {
        std::lock_guard<std::mutex> lock(m_mtxSettings);
        // Settings given earlier win; until some are given, each call reads them afresh from the
        // installer state.
        if (m_settings) return *m_settings;
    }
    return download::TransferSettingsOf(*CInstallPublic::Instance());
}

void CMsgManager::StartUpdateCheck(const std::string& url, UpdateResultCallback callback) {
    const download::TransferSettings settings = GetTransferSettings();
    std::lock_guard<std::mutex> lock(m_mtxThreads);
    // A check still under way keeps its own address and callback and ends by itself.
    if (m_thUpdate.joinable()) m_thUpdate.detach();
    m_thUpdate = std::thread([url, callback, settings] {
        FailureReason failure;
        ProbeTable probes;
        const UrlSizeMap result = RunUpdateCheck(url, settings, &failure, &probes);
        // The callback runs on the check thread and is skipped when it is empty.
        if (callback) callback(result, failure, probes);
    });
}

void CMsgManager::AddDownload(const std::shared_ptr<CDownloadFile>& download) {
    if (!download) return;
    // The callbacks and the speed meter are set before the range joins the list, so a walk that
    // reaches the range always finds them in place.
    download->SetCallbacks([this](const _tagDownloadInfo& info) { OnPartProgress(info); },
                           [this](const std::wstring& target) { OnPartFinished(target); },
                           [this](const FailureReason& failure) { OnPartFailed(failure); });
    download->SetSpeedMeter(m_pSpeed);
    std::lock_guard<std::mutex> lock(m_mtxList);
    m_vecDownloads.push_back(download);
}

void CMsgManager::StartProgress(ProgressListener progress, StepListener step, ErrorListener error) {
    m_sigProgress.connect(std::move(progress));
    m_sigStep.connect(std::move(step));
    m_sigError.connect(std::move(error));
    // A new start forgets the failure and the damaged flag of an earlier run.
    ClearFailure();
    m_bDamaged = false;
    SetState(STATE_DOWNLOADING, "progress started");
    std::lock_guard<std::mutex> lock(m_mtxThreads);
    // Only one timer runs: a second start connects its listeners but reuses the running timer.
    if (!m_thTimer.joinable()) {
        // Set before the thread starts, so the first report comes about 500 ms after the start.
        m_tLastReport = std::chrono::system_clock::now();
        m_thTimer = std::thread([this] { TimerLoop(); });
    }
}

void CMsgManager::StopProgress() {
    m_bStop = true;
    std::lock_guard<std::mutex> lock(m_mtxThreads);
    JoinIfJoinable(m_thTimer);
}

void CMsgManager::TimerLoop() {
    while (!m_bStop) {
        const auto now = std::chrono::system_clock::now();
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_tLastReport);
        if (elapsed > kReportInterval) {
            // Only the downloading state is reported, but the time stamp moves on in other states
            // too.
            if (m_nState == STATE_DOWNLOADING) ReportProgress();
            m_tLastReport = now;
        } else {
            // Sleep in short steps so that a stop is noticed quickly.
            for (int i = 0; i < 10 && !m_bStop; ++i) std::this_thread::sleep_for(kReportInterval / 10);
        }
    }
}

void CMsgManager::StopDownloadsAsync() {
    std::lock_guard<std::mutex> lock(m_mtxThreads);
    // The previous stop-all is joined first, so at most one runs at a time. The new walk waits on
    // m_mtxDownloads for any restart or resume that is under way.
    JoinIfJoinable(m_thStopAll);
    m_thStopAll = std::thread([this] {
        std::lock_guard<std::mutex> walk(m_mtxDownloads);
        // Walks a copy of the list, so a range's callback may change the list meanwhile.
        for (const auto& download : Downloads()) download->Stop();
    });
}

void CMsgManager::WaitForStopAll() {
    std::lock_guard<std::mutex> lock(m_mtxThreads);
    JoinIfJoinable(m_thStopAll);
}

void CMsgManager::ResumeDownloadsAsync() {
    std::lock_guard<std::mutex> lock(m_mtxThreads);
    JoinIfJoinable(m_thResumeAll);
    ClearFailure();  // what failed before is tried again
    {
        std::lock_guard<std::mutex> failureLock(m_mtxFailure);
        m_mapRestarted.clear();  // a file that changed may start over again
    }
    // Waits on m_mtxDownloads for any stop-all or restart that is under way, then starts each
    // range again.
    m_thResumeAll = std::thread([this] {
        std::lock_guard<std::mutex> walk(m_mtxDownloads);
        m_pSpeed->Restart();
        for (const auto& download : Downloads()) download->Start();
    });
}

void CMsgManager::AddInstaller(const std::wstring& path) {
    CInstallPublic* state = CInstallPublic::Instance();
    // The runner class is looked up by the setup's file name, and every runner shares one progress
    // file in the temp folder.
    const std::wstring spec = state->GetRunnerClass(platform::FileNameOfPath(path));
    const std::wstring progressPath = state->GetTempDir() + L"progress.txt";
    std::unique_ptr<IOLInteract> runner = COLInteractFactory::Instance()->Create(
        spec, progressPath, path,
        [this](const std::wstring& name, const double percent) { OnInstallProgress(name, percent); });
    // A runner that the factory could not make is left out, and no failure is recorded for it.
    if (!runner) return;
    std::lock_guard<std::mutex> lock(m_mtxInstallers);
    m_queInstallers.push_back(std::move(runner));
}

void CMsgManager::ClearInstallers() {
    std::lock_guard<std::mutex> lock(m_mtxInstallers);
    m_queInstallers.clear();
}

void CMsgManager::RunInstallers() {
    SetState(STATE_INSTALLING, "the setups run");
    std::lock_guard<std::mutex> lock(m_mtxThreads);
    JoinIfJoinable(m_thInstall);
    m_thInstall = std::thread([this] { InstallLoop(); });
}

void CMsgManager::InstallLoop() {
    CInstallPublic* state = CInstallPublic::Instance();
    const std::wstring progressPath = state->GetTempDir() + L"progress.txt";
    // Removed both before and after the loop, so a report left by an earlier run is never read.
    RemoveFile(progressPath);
    {
        std::lock_guard<std::mutex> lock(m_mtxInstallers);
        // Counted once, at the start. With two setups queued, the page shows 1 of 2 and then 2 of
        // 2; a runner queued later would push m_nSetup past m_nSetups and hide the figures.
        m_nSetups = static_cast<int>(m_queInstallers.size());
    }
    m_nSetup = 0;
    bool refused = false;
    for (;;) {
        std::unique_ptr<IOLInteract> runner;
        {
            std::lock_guard<std::mutex> lock(m_mtxInstallers);
            if (m_queInstallers.empty()) break;
            runner = std::move(m_queInstallers.front());
            // Taken under the lock but run outside it, so AddInstaller and ClearInstallers never
            // wait for a setup.
            m_queInstallers.pop_front();
        }
        // Said before the setup's first report, so the page names it from its start.
        ++m_nSetup;
        OnInstallProgress(runner->GetReportedName(), 0.0);
        runner->Run();
        runner->Wait();
        // NoteFailure keeps only the first failure, so a later setup's failure never replaces an
        // earlier one.
        NoteFailure(runner->GetFailure());
        if (runner->RefusedSignature()) {
            refused = true;
            RemoveRefusedSetup(runner->GetSetupPath());
        }
    }
    RemoveFile(progressPath);
    RemoveFile(progressPath + L"1");
    SetState(STATE_FINISHED, "every setup ended");
    // Ends the timer loop.
    m_bStop = true;

    const std::filesystem::path product =
        platform::ToPath(state->GetInstallDir() + state->GetDefaultExeName());
    std::error_code ec;
    // A damaged download installed nothing new, whatever an earlier installation left.
    const bool installed = !refused && !m_bDamaged.load() && std::filesystem::exists(product, ec) &&
                           !std::filesystem::is_directory(product, ec);
    // A refused signature, a damaged download or a missing product file counts as failure.
    // NotInstalled is recorded only if nothing failed before, and the log names whichever failure
    // came first.
    if (!installed) {
        FailureReason missing;
        missing.kind = FailureClass::NotInstalled;
        missing.file = platform::WideToUtf8(platform::FileNameOfPath(state->GetDefaultExeName()));
        NoteFailure(missing);
        platform::LogEvent("result", "installation failed: " + DescribeFailure(GetFailure()));
    } else {
        platform::LogEvent("result", "installed in " + platform::WideToUtf8(state->GetInstallDir()));
    }
    // The step table is empty; only the step itself is passed on here.
    m_sigStep(StepTable(), installed ? STEP_INSTALL_DONE : STEP_INSTALL_FAILED);
}

void CMsgManager::OnPartProgress(const _tagDownloadInfo&) {
    // The combined figures come from the timer; a range's own report is not needed.
}

void CMsgManager::OnPartFinished(const std::wstring&) {
    // Serializes the reports of range workers that finish together, so only one of them can see
    // every range done and start the merge.
    std::lock_guard<std::mutex> finish(m_mtxFinish);
    const auto downloads = Downloads();
    for (const auto& download : downloads)
        if (!download->IsDone()) return;
    MergeRequest request;
    for (const auto& download : downloads)
        request.emplace(download->GetTargetPath(), download->GetPartPath());
    // Only the first report that finds every range done starts the merge; any later one returns
    // here.
    if (m_bMergeStarted) return;
    m_bMergeStarted = true;
    SetState(STATE_MERGING, "every range is done");
    ReportComplete();
    // Stops the timer along with the download; ReportComplete has already shown 100%.
    m_bStop = true;
    m_sigStep(StepTable(), STEP_MERGE);
    // The join runs in the part merger, which calls OnMerged with its result.
    CPartMerger::Instance()->Merge(
        request, CPartMerger::OutcomeFn([this](const MergeResult& result, const FailureReason& failure) {
            OnMerged(result, failure);
        }));
}

void CMsgManager::OnPartFailed(const FailureReason& failure) {
    // Only a file that changed on the server may start over; every other failure is recorded and
    // announced at once.
    if (failure.kind == FailureClass::FileChanged) {
        const ERestart restart = TakeRestart(failure.file);
        if (restart == ERestart::Start) {
            // On a thread of its own: it stops the range whose worker calls here. Nothing here may
            // wait for a thread that may be waiting for this worker.
            std::lock_guard<std::mutex> lock(m_mtxRestarts);
            // The thread is kept so that the destructor can join it.
            m_vecRestarts.emplace_back([this, name = failure.file] { RestartChangedFile(name); });
            return;
        }
        if (restart == ERestart::Pending) return;  // another range of the old plan said so too
    }
    NoteFailure(failure);
    m_sigError(failure, STEP_DOWNLOAD);
}

CMsgManager::ERestart CMsgManager::TakeRestart(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mtxFailure);
    // operator[] adds an entry the first time a name is reported.
    auto& state = m_mapRestarted[name];
    // A restart has already started for this name: another range of the same old plan reports the
    // change, and the report is ignored.
    if (state == ERestart::Start) return ERestart::Pending;
    if (state == ERestart::Pending) {
        state = ERestart::Start;  // the first report: start over, once
        return ERestart::Start;
    }
    // After EndRestart the name holds Fail, so a change during the new plan is a real failure
    // until ResumeDownloadsAsync clears the record.
    return ERestart::Fail;
}

void CMsgManager::EndRestart(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mtxFailure);
    m_mapRestarted[name] = ERestart::Fail;  // the new plan's ranges: a change now is a failure
}

void CMsgManager::RestartChangedFile(const std::string& name) {
    // Holds m_mtxDownloads for the whole restart, so stop-all and resume-all walks cannot start or
    // stop ranges of a half-replaced plan.
    std::lock_guard<std::mutex> walk(m_mtxDownloads);
    struct CEnd {
        CMsgManager* self;
        const std::string& name;
        // Runs on every return, the early ones included, so no name stays in the started state.
        ~CEnd() { self->EndRestart(name); }
    } end{this, name};
    std::vector<std::shared_ptr<CDownloadFile>> old;
    // Ranges are matched by the UTF-8 file name of their target.
    for (const auto& download : Downloads())
        if (platform::WideToUtf8(platform::FileNameOfPath(download->GetTargetPath())) == name)
            old.push_back(download);
    if (old.empty()) return;
    // The old ranges are stopped here, on this thread, not by the worker that reported.
    for (const auto& download : old) download->Stop();
    const std::string url = old.front()->GetUrl();
    const std::wstring target = old.front()->GetTargetPath();
    platform::LogEventF("restart", "%s changed on the server during its download: parts deleted, a new probe",
                        name.c_str());
    // Discards the old part files, counted by the number of old ranges.
    DiscardParts(target, static_cast<uint32_t>(old.size()));
    ++m_nRestarts;

    const download::TransferSettings settings = GetTransferSettings();
    const RemoteFileFacts facts = ProbeAddress(url, settings);
    const uint32_t size = facts.nSize;
    std::vector<std::shared_ptr<CDownloadFile>> fresh;
    // A probe that gives no size yields no plan, and the restart gives up.
    if (size != 0) fresh = PlanRanges(url, target, size, facts.bRangesServed, settings);
    if (fresh.empty()) {
        FailureReason failure = facts.failure;
        // The probe's own failure is shown when it has one; otherwise the file is named as
        // changed.
        if (!failure.Failed()) {
            failure.kind = FailureClass::FileChanged;
            failure.file = name;
        }
        platform::LogEvent("restart", "gave up: " + DescribeFailure(failure));
        NoteFailure(failure);
        m_sigError(failure, STEP_DOWNLOAD);
        return;
    }
    // The new plan counted the file once more.
    uint32_t oldSize = 0;
    // The sum of the old ranges' lengths, so the totals lose what the old plan's ranges covered.
    for (const auto& download : old) oldSize += download->GetRangeLength();
    DownloadTotals::RemoveFile(oldSize);
    for (const auto& download : fresh) {
        // The same callbacks and meter as in AddDownload, set before the ranges enter the list.
        download->SetCallbacks([this](const _tagDownloadInfo& info) { OnPartProgress(info); },
                               [this](const std::wstring& done) { OnPartFinished(done); },
                               [this](const FailureReason& why) { OnPartFailed(why); });
        download->SetSpeedMeter(m_pSpeed);
    }
    {
        // One step, so the merge never sees the file without ranges.
        std::lock_guard<std::mutex> lock(m_mtxList);
        auto& list = m_vecDownloads;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::shared_ptr<CDownloadFile>& d) {
                                      return std::find(old.begin(), old.end(), d) != old.end();
                                  }),
                   list.end());
        list.insert(list.end(), fresh.begin(), fresh.end());
    }
    platform::LogEventF("restart", "%s starts over: %u bytes in %zu ranges", name.c_str(), size,
                        fresh.size());
    // Started only after the list holds them, so their first finish report finds them there.
    for (const auto& download : fresh) download->Start();
}

void CMsgManager::OnMerged(const MergeResult& result, const FailureReason& failure) {
    CInstallPublic* state = CInstallPublic::Instance();
    // The runners still go: a target that was joined installs, and the page names the join.
    NoteFailure(failure);
    for (const auto& [target, part] : result) {
        const std::wstring name = platform::FileNameOfPath(target);
        const std::filesystem::path path = platform::ToPath(target);
        std::error_code ec;
        if (std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec))
            platform::SetFileTime(path, state->GetServerTime(name));
        if (CheckExpectedDigest(target) == DigestVerdict::Mismatch) {
            // Not the server's file: it must neither run nor be reused by a later run.
            RemoveFile(target);
            RemovePartsRecord(target);
            FailureReason damaged;
            damaged.kind = FailureClass::Damaged;
            damaged.file = platform::WideToUtf8(name);
            platform::LogEvent("digest", "deleted the damaged " + platform::WideToUtf8(target));
            NoteFailure(damaged);
            // Makes InstallLoop report the installation as failed, even if an older product file
            // remains.
            m_bDamaged = true;
            continue;
        }
        // Joined setups queue behind the ones that were reused at take-up.
        AddInstaller(target);
    }
    m_sigStep(result, STEP_DOWNLOAD);
    RunInstallers();
}

void CMsgManager::OnInstallProgress(const std::wstring& name, const double& percent) {
    // Runners report one at a time, so the one record is never filled by two threads at once.
    m_installRecord.strStatus = name;
    m_installRecord.dPercent = percent;
    m_installRecord.nKind = KIND_INSTALL;
    const int setup = m_nSetup.load();
    const int setups = m_nSetups.load();
    // Figures are shown only for a setup within m_nSetups; a setup number of 0, as before the
    // first setup starts, or one past the count gives no figures.
    m_installRecord.bFigures = setup > 0 && setup <= setups;
    m_installRecord.nSetup = m_installRecord.bFigures ? setup : 0;
    m_installRecord.nSetups = m_installRecord.bFigures ? setups : 0;
    m_sigProgress(m_installRecord);
}

void CMsgManager::ReportProgress() {
    const uint32_t total = DownloadTotals::TotalBytes();
    const double weight = static_cast<double>(DownloadTotals::FileWeight());
    double percent = 0.0;
    uint64_t held = 0;
    for (const auto& download : Downloads()) {
        double rangePercent = 0.0;
        double rangeSpeed = 0.0;  // libcurl's average of the attempt: the meter's figure is shown instead
        uint32_t rangeHeld = 0;
        download->QueryProgress(rangePercent, rangeSpeed, rangeHeld);
        // Each range's percent is scaled by the file weight, and the results are summed.
        percent += weight * rangePercent;
        held += rangeHeld;
    }
    const double speed = m_pSpeed->BytesPerSecond();
    // More bytes held than the total (the totals were reset meanwhile): nothing remains.
    const uint64_t left = total > held ? total - held : 0;
    double remaining = 0.0;
    // For example, 10,000,000 total bytes with 4,000,000 held at 2,000,000 bytes per second leave
    // 3 seconds.
    if (speed != 0.0) remaining = static_cast<double>(left) / speed;
    _tagDownloadInfo record;
    record.dPercent = percent;
    record.strRemain = FormatRemain(remaining);
    record.strSpeed = FormatSpeed(speed);
    record.nKind = KIND_DOWNLOAD;
    record.bFigures = true;
    record.dSpeed = speed;
    // Clamped in the same way as left, so done never exceeds the total.
    record.nBytesDone = std::min<uint64_t>(held, total);
    record.nBytesTotal = total;
    // -1 marks an unknown time: bytes remain but there is no speed. Nothing left gives 0.
    record.dSecondsLeft = speed != 0.0 ? remaining : (left == 0 ? 0.0 : -1.0);
    m_sigProgress(record);
}

std::vector<std::shared_ptr<CDownloadFile>> CMsgManager::Downloads() {
    std::lock_guard<std::mutex> lock(m_mtxList);
    // A copy, so callers walk it without holding m_mtxList while ranges call back and restarts
    // change the list.
    return m_vecDownloads;
}

void CMsgManager::ReportComplete() {
    _tagDownloadInfo record;
    record.dPercent = 100.0;
    record.strRemain = FormatRemain(0);
    record.strSpeed = FormatSpeed(0.0);
    record.nKind = KIND_DOWNLOAD;
    record.bFigures = true;
    // Every byte is counted as done, whatever the ranges last reported.
    record.nBytesDone = DownloadTotals::TotalBytes();
    record.nBytesTotal = record.nBytesDone;
    record.dSecondsLeft = 0.0;
    m_sigProgress(record);
}

FailureReason CMsgManager::GetFailure() const {
    std::lock_guard<std::mutex> lock(m_mtxFailure);
    return m_failure;
}

void CMsgManager::NoteFailure(const FailureReason& failure) {
    // Empty reasons are ignored, and only the first failure since ClearFailure is kept.
    if (!failure.Failed()) return;
    std::lock_guard<std::mutex> lock(m_mtxFailure);
    if (!m_failure.Failed()) m_failure = failure;
}

void CMsgManager::ClearFailure() {
    std::lock_guard<std::mutex> lock(m_mtxFailure);
    m_failure = FailureReason();
}

const char* CMsgManager::StateName(int state) {
    switch (state) {
        case STATE_DOWNLOADING:
            return "downloading";
        case STATE_INSTALLING:
            return "installing";
        case STATE_IDLE:
            return "idle";
        case STATE_MERGING:
            return "merging";
        case STATE_FINISHED:
            return "finished";
        default:
            // Used only for the log line in SetState.
            return "unknown";
    }
}

void CMsgManager::SetState(int state, const char* why) {
    // exchange reads the old state and writes the new one in one step, so the log line names the
    // state that was actually left.
    const int before = m_nState.exchange(state);
    platform::LogEventF("flow", "state %s -> %s, %s", StateName(before), StateName(state), why);
}
