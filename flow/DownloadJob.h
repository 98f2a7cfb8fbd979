#pragma once
// The download window's one handle on the flow: the update check, its take-up (which setup
// programs are needed, whether each is reused or downloaded), start, stop, retry, and the flow's
// state and failure. The message manager, the ranges and the runners stay behind it. The download
// window and the test flow driver both go through it, so the rules below hold in one place.
//
// The failure: the manager keeps the flow's one failure (the first since the take-up, the start
// or the last retry), whoever met it: the take-up, a range, a restart, the merge or a runner.
// Failure() reads it; a page pulls it from there when a failure is announced, and the process's
// exit code can be read from the same place.
//
// Which files, in this order: the framework installer (its Config.ini text) when .NET Framework
// 4.5.2 is not recorded, then the product setup. Each is served by the first address in the
// map's order that holds its text; it lands in the Downloads folder under the address's file
// name, which must be a plain file name (platform::DownloadFileNameOfUrl): a server's name never
// chooses another folder, a stream or a device.
// Reuse or plan: a complete earlier download (same size and server time) is queued for
// installing at once, in the order above; any other file gets a range plan (which resumes the
// part files an earlier run left when they belong to the same file and plan). Its ranges are
// registered with the manager file by file, each file's in ascending byte order: the merger joins
// the parts of a file in the order they were registered, and queues the joined files after the
// reused ones, by ascending path.
// Ownership: the job keeps the ranges it planned; once started the manager holds them too, for
// its progress, stop-all, resume-all and merge walks. Plans count into DownloadTotals.
//
// One thread at a time (the window's UI thread, or the thread that took up the check's result).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "download/UpdateCheck.h"
#include "flow/MsgManager.h"

class CDownloadFile;
class IFilesInUsePrompt;

// What the take-up of one update-check result came to. The failures say what was missing, so a
// page can name it.
enum class DownloadJobOutcome {
    Download,        // at least one file is fetched: its ranges are planned
    InstallOnly,     // every needed file is a complete earlier download
    NothingOffered,  // the check gave no address at all
    NotListed,       // no address holds a needed file's text; the detail is the text
    NoSize,          // the address that holds it gave no size; the detail is the address
    BadFileName,     // the address that holds it names no plain file name; the detail is the address
};

struct DownloadJobResult {
    DownloadJobOutcome outcome = DownloadJobOutcome::NothingOffered;
    std::string detail;
    // Why nothing can be got, for the page: the check's own failure when it offered nothing, the
    // probe's when a needed file has no size. No failure when taken.
    FailureReason failure;
    bool Taken() const {
        return outcome == DownloadJobOutcome::Download || outcome == DownloadJobOutcome::InstallOnly;
    }
};

// How one needed file is got.
enum class DownloadJobAction {
    Reuse,     // already complete in the Downloads folder
    Download,  // fetched in ranges, resuming an earlier run's matching parts
};

struct DownloadJobFile {
    std::string text;     // the Config.ini text that picked it
    std::string url;      // the address that serves it
    std::wstring target;  // where it is joined
    uint32_t size = 0;
    DownloadJobAction action = DownloadJobAction::Download;
};

class CDownloadJob {
public:
    // On the process-wide manager (CMsgManager::Instance).
    CDownloadJob() : CDownloadJob(*CMsgManager::Instance()) {}
    explicit CDownloadJob(CMsgManager& manager) : m_manager(manager) {}
    CDownloadJob(const CDownloadJob&) = delete;
    CDownloadJob& operator=(const CDownloadJob&) = delete;

    // Starts an update check of `url` on the manager's check thread, with the transfer settings
    // taken from the installer state now; `callback` gets its result on that thread.
    void RequestUpdateCheck(const std::string& url, UpdateResultCallback callback);
    // Picks the needed files from the map, queues the reused ones and plans the others; nothing
    // is started. A needed file that cannot be got undoes the whole take-up (Reset). An empty map
    // touches nothing. `checkFailure` is why the check gave an empty map; `probes` what the
    // check's probes found (an address missing there counts as serving ranges). The earlier
    // failure is forgotten; a failed take-up keeps its own as the flow's failure.
    DownloadJobResult TakeUp(const UrlSizeMap& map, const FailureReason& checkFailure = FailureReason(),
                             const ProbeTable& probes = ProbeTable());
    // Connects the listeners; runs the queued installers when every file was reused, else
    // registers every planned range with the manager and starts it. False, doing nothing, when
    // no take-up succeeded.
    bool Start(ProgressListener progress, StepListener step, ErrorListener error);
    // Forgets the take-up: files, ranges, queued installers, download totals.
    void Reset();
    // Stops every range the manager holds, on a manager thread; returns at once. The part files
    // stay, so Resume carries on from them.
    void Stop();
    // Starts every range again from its part file and forgets the failure (the retry). False,
    // doing nothing, when no take-up is held.
    bool Resume();
    // Ends the flow for good (the window closes): ends the progress timer and stops every range,
    // waiting for both. Blocks for at most the ranges' transfer time limits.
    void End();

    // The manager's state (STATE_*); any thread.
    int State() const { return m_manager.GetState(); }
    // The flow's one failure (see above); no failure while none happened. Any thread.
    FailureReason Failure() const { return m_manager.GetFailure(); }
    // Setup runners made from now on ask `prompt` the files-in-use question.
    void SetFilesInUsePrompt(std::shared_ptr<IFilesInUsePrompt> prompt);

    const std::vector<DownloadJobFile>& Files() const { return m_vecFiles; }
    const std::vector<std::shared_ptr<CDownloadFile>>& Ranges() const { return m_vecRanges; }

private:
    // The take-up itself; TakeUp keeps its failure.
    DownloadJobResult Plan(const UrlSizeMap& map, const FailureReason& checkFailure,
                           const ProbeTable& probes);
    std::vector<std::string> NeededTexts() const;
    bool AllReused() const;

    CMsgManager& m_manager;
    std::vector<DownloadJobFile> m_vecFiles;
    std::vector<std::shared_ptr<CDownloadFile>> m_vecRanges;
};
