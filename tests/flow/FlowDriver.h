#pragma once
// Plays the download window's part of the flow without a window: takes up the update check's
// result through the download job as the window does, starts it, and records every report the
// manager sends so a test can wait for it.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "download/DownloadFile.h"
#include "download/DownloadTotals.h"
#include "download/UpdateCheck.h"
#include "flow/DownloadJob.h"
#include "flow/MsgManager.h"

class CFlowDriver {
public:
    struct Step {
        StepTable table;
        E_MSG_STEP step;
    };
    struct Error {
        FailureReason failure;
        E_MSG_STEP step;
    };
    struct Record {
        _tagDownloadInfo info;
        std::chrono::steady_clock::time_point when;
    };

    explicit CFlowDriver(CMsgManager& manager) : m_manager(manager) {}

    // Asks for an update check whose result is taken up as the window does.
    void RequestUpdateCheck(const std::string& url);
    // The window's handling of the result; true when work was started.
    bool TakeUpResult(const UrlSizeMap& map, const FailureReason& checkFailure = FailureReason(),
                      const ProbeTable& probes = ProbeTable());
    // The take-up's result of the last check (its failure when nothing was taken).
    DownloadJobResult LastTakeUp() const;

    // Waits until `done` holds (it may call the accessors below), at most `limit`.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60));
    bool WaitForStep(E_MSG_STEP step, std::chrono::seconds limit = std::chrono::seconds(60));

    // Copies of what was recorded so far.
    std::vector<Record> Records() const;
    std::vector<Step> Steps() const;
    std::vector<Error> Errors() const;
    int ResultCallbacks() const;
    bool LastResultTaken() const;
    const std::vector<std::shared_ptr<CDownloadFile>>& Files() const { return m_job.Ranges(); }
    int ReusedFiles() const;
    // The job, as the window holds it.
    CDownloadJob& Job() { return m_job; }

private:
    CMsgManager& m_manager;
    CDownloadJob m_job{m_manager};

    mutable std::mutex m_mtx;
    std::condition_variable m_cv;
    std::vector<Record> m_vecRecords;
    std::vector<Step> m_vecSteps;
    std::vector<Error> m_vecErrors;
    int m_nResultCallbacks = 0;
    DownloadJobResult m_lastTakeUp;
    bool m_bLastResultTaken = false;
};
