/*
 * Turns an update check's address-to-size map into a download plan and drives that plan through
 * the message manager. TakeUp clears the manager's failure, runs Plan over the needed texts in
 * order, and records whichever failure the plan met; any file that cannot be got undoes the whole
 * plan through Reset. Each needed file is either queued as an installer, when a complete matching
 * copy already exists, or split into ranges. Start then either runs the installers at once or
 * registers and starts every range, and Stop, Resume and End act on the ranges the manager holds.
 */
#include "flow/DownloadJob.h"

#include "download/DownloadFile.h"
#include "download/DownloadReuse.h"
#include "download/DownloadTotals.h"
#include "download/ExpectedDigest.h"
#include "download/PlanRanges.h"
#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "platform/TextConv.h"
#include "runners/NetFrameworkCheck.h"
#include "runners/OLInteractFactory.h"
#include "state/InstallPublic.h"

namespace {

DownloadJobResult NothingOffered(const FailureReason& checkFailure) {
    FailureReason failure = checkFailure;
    // The check's own failure wins; only when it had none does the result say that nothing was
    // offered.
    if (!failure.Failed()) failure.kind = FailureClass::CheckNothingOffered;
    return {DownloadJobOutcome::NothingOffered, "", failure};
}

DownloadJobResult NotListed(const std::string& text) {
    FailureReason failure;
    failure.kind = FailureClass::CheckNothingOffered;
    failure.file = text;
    return {DownloadJobOutcome::NotListed, text, failure};
}

// The name as the page may show it: no control characters, and short.
std::string ShownName(const std::wstring& name) {
    constexpr size_t kShownUnits = 60;
    std::wstring shown;
    // C0 control characters and DEL become '?'. A 70-unit name becomes its first 60 units plus an
    // ellipsis, 61 units in all.
    for (const wchar_t c : name) shown += (c < 0x20 || c == 0x7F) ? L'?' : c;
    if (shown.size() > kShownUnits) shown = shown.substr(0, kShownUnits) + L"\u2026";
    return platform::WideToUtf8(shown);
}

DownloadJobResult BadFileName(const std::string& url, const std::wstring& name, const std::string& why) {
    platform::LogEventF("download", "refused the address %s: its file name cannot be stored (%s)",
                        url.c_str(), why.c_str());
    FailureReason failure;
    failure.kind = FailureClass::BadFileName;
    failure.file = ShownName(name);
    return {DownloadJobOutcome::BadFileName, url, failure};
}

DownloadJobResult NoSize(const std::string& url, const ProbeTable& probes) {
    const auto probe = probes.find(url);
    // A probe that recorded a failure explains the missing size. Otherwise, or when the address
    // was never probed, the file is called unreachable, named by the file name in its address.
    FailureReason failure = probe == probes.end() ? FailureReason() : probe->second.failure;
    if (!failure.Failed()) {
        failure.kind = FailureClass::FileUnreachable;
        failure.file = platform::FileNameOfUrl(url);
    }
    return {DownloadJobOutcome::NoSize, url, failure};
}

}  // namespace

void CDownloadJob::RequestUpdateCheck(const std::string& url, UpdateResultCallback callback) {
    m_manager.SetTransferSettings(download::TransferSettingsOf(*CInstallPublic::Instance()));
    m_manager.StartUpdateCheck(url, std::move(callback));
}

DownloadJobResult CDownloadJob::TakeUp(const UrlSizeMap& map, const FailureReason& checkFailure,
                                       const ProbeTable& probes) {
    m_manager.ClearFailure();
    const DownloadJobResult result = Plan(map, checkFailure, probes);
    // The failure is cleared first because NoteFailure keeps only the first failure. A successful
    // plan's empty failure is ignored by NoteFailure, so the flow holds no failure after a good
    // take-up.
    m_manager.NoteFailure(result.failure);
    return result;
}

DownloadJobResult CDownloadJob::Plan(const UrlSizeMap& map, const FailureReason& checkFailure,
                                     const ProbeTable& probes) {
    // Returns before any Reset, so the files and ranges of an earlier take-up stay.
    if (map.empty()) return NothingOffered(checkFailure);
    CInstallPublic* state = CInstallPublic::Instance();
    const download::TransferSettings settings = m_manager.GetTransferSettings();
    for (const std::string& text : NeededTexts()) {
        DownloadJobFile file;
        file.text = text;
        const bool listed = FindNeededUrl(map, text, file.url, file.size);
        if (file.size == 0) {
            // Also undoes files planned earlier in this loop: with the framework planned and the
            // product not listed, the result is NotListed with no files held.
            Reset();
            if (!listed) return NotListed(text);
            return NoSize(file.url, probes);
        }
        std::wstring name;
        std::string why;
        if (!platform::DownloadFileNameOfUrl(file.url, name, why)) {
            Reset();
            return BadFileName(file.url, name, why);
        }
        const auto probe = probes.find(file.url);
        // An address that is absent from the probes is planned as serving ranges.
        const bool rangesServed = probe == probes.end() || probe->second.bRangesServed;
        file.target = state->GetDownloadsDir() + name;
        // A complete earlier download that the check's digest refuses is fetched again.
        if (IsCompleteDownload(file.target, file.size, state->GetServerTime(name)) &&
            CheckExpectedDigest(file.target) != DigestVerdict::Mismatch) {
            // Queued now, in the order of the needed texts, so reused setups run before any joined
            // download.
            file.action = DownloadJobAction::Reuse;
            m_manager.AddInstaller(file.target);
        } else {
            file.action = DownloadJobAction::Download;
            for (std::shared_ptr<CDownloadFile>& range :
                 PlanRanges(file.url, file.target, file.size, rangesServed, settings)) {
                m_vecRanges.push_back(std::move(range));
            }
        }
        m_vecFiles.push_back(std::move(file));
    }
    // InstallOnly only when every file in the list was reused.
    return {AllReused() ? DownloadJobOutcome::InstallOnly : DownloadJobOutcome::Download, "",
            FailureReason()};
}

bool CDownloadJob::Start(ProgressListener progress, StepListener step, ErrorListener error) {
    // Nothing is held when no take-up succeeded, so nothing starts.
    if (m_vecFiles.empty()) return false;
    if (AllReused()) {
        // The listeners are connected before the install thread starts, so its first report
        // reaches them.
        m_manager.StartProgress(std::move(progress), std::move(step), std::move(error));
        m_manager.RunInstallers();
        return true;
    }
    for (const std::shared_ptr<CDownloadFile>& range : m_vecRanges) {
        m_manager.AddDownload(range);  // its callbacks are in place before its worker can fire them
        range->Start();
    }
    // Called after registration; it also clears the failure and sets the downloading state.
    m_manager.StartProgress(std::move(progress), std::move(step), std::move(error));
    return true;
}

void CDownloadJob::Reset() {
    m_vecFiles.clear();
    m_vecRanges.clear();
    m_manager.ClearInstallers();
    DownloadTotals::Reset();
}

void CDownloadJob::Stop() {
    m_manager.StopDownloadsAsync();
}

bool CDownloadJob::Resume() {
    // A retry needs a held take-up; without one, nothing is resumed.
    if (m_vecFiles.empty()) return false;
    m_manager.ResumeDownloadsAsync();
    return true;
}

void CDownloadJob::End() {
    // Stops the timer first, then the ranges, then waits for the stop thread; it returns once both
    // have ended.
    m_manager.StopProgress();
    m_manager.StopDownloadsAsync();
    m_manager.WaitForStopAll();
}

void CDownloadJob::SetFilesInUsePrompt(std::shared_ptr<IFilesInUsePrompt> prompt) {
    COLInteractFactory::Instance()->SetFilesInUsePrompt(std::move(prompt));
}

std::vector<std::string> CDownloadJob::NeededTexts() const {
    const CInstallPublic* state = CInstallPublic::Instance();
    std::vector<std::string> needed;
    // The framework text comes first, so its installer runs before the product setup.
    if (!IsNetFrameworkAtLeast(kNetFramework452Release))
        needed.push_back(platform::WideToUtf8(state->GetNetFrameName()));
    needed.push_back(platform::WideToUtf8(state->GetSoftwareName()));
    return needed;
}

bool CDownloadJob::AllReused() const {
    for (const DownloadJobFile& file : m_vecFiles)
        if (file.action != DownloadJobAction::Reuse) return false;
    // True for an empty list; Start checks for emptiness before calling this.
    return true;
}
