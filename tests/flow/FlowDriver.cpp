/*
 * Takes up update-check results through a CDownloadJob and records what the started job reports.
 * RequestUpdateCheck hands the job a callback that runs TakeUpResult. When the result is taken,
 * TakeUpResult starts the job with progress, step and error listeners that append to vectors. The
 * records, the take-up result and the callback count all live under m_mtx, and each change
 * notifies m_cv so WaitUntil wakes early; the accessors return copies taken under that lock.
 */
#include "FlowDriver.h"

void CFlowDriver::RequestUpdateCheck(const std::string& url) {
    m_job.RequestUpdateCheck(
        url, [this](const UrlSizeMap& map, const FailureReason& failure, const ProbeTable& probes) {
            // Runs before m_mtx is locked, because TakeUpResult locks it itself and std::mutex is
            // not recursive. The count rises only afterwards, so a waiter that sees
            // ResultCallbacks() reach 1 can already read LastTakeUp().
            const bool taken = TakeUpResult(map, failure, probes);
            std::lock_guard<std::mutex> lock(m_mtx);
            ++m_nResultCallbacks;
            m_bLastResultTaken = taken;
            m_cv.notify_all();
            return taken;
        });
}

bool CFlowDriver::TakeUpResult(const UrlSizeMap& map, const FailureReason& checkFailure,
                               const ProbeTable& probes) {
    const DownloadJobResult result = m_job.TakeUp(map, checkFailure, probes);
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        // Stored whether or not anything was taken, so a failed take-up's reason can be read
        // through LastTakeUp.
        m_lastTakeUp = result;
    }
    if (!result.Taken()) return false;
    auto progress = [this](const _tagDownloadInfo& info) {
        std::lock_guard<std::mutex> lock(m_mtx);
        // Stamped on arrival under the lock, so records keep their arrival order and the gaps
        // between them can be measured.
        m_vecRecords.push_back({info, std::chrono::steady_clock::now()});
        m_cv.notify_all();
    };
    auto step = [this](const StepTable& table, const E_MSG_STEP& s) {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_vecSteps.push_back({table, s});
        m_cv.notify_all();
    };
    auto error = [this](const FailureReason& failure, const E_MSG_STEP& s) {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_vecErrors.push_back({failure, s});
        m_cv.notify_all();
    };
    return m_job.Start(progress, step, error);
}

DownloadJobResult CFlowDriver::LastTakeUp() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_lastTakeUp;
}

int CFlowDriver::ReusedFiles() const {
    int reused = 0;
    for (const DownloadJobFile& file : m_job.Files())
        if (file.action == DownloadJobAction::Reuse) ++reused;
    return reused;
}

bool CFlowDriver::WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    // `done` may use the locking accessors, so it is checked outside the lock; a report wakes the
    // wait early, and a short period covers conditions that no report announces.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The deadline is checked only between calls of done, and each wait lasts at most 50 ms.
        // With a 60 s limit and no reports, done runs about 1200 times; a spurious wake-up only
        // costs one extra check.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::unique_lock<std::mutex> lock(m_mtx);
        m_cv.wait_for(lock, std::chrono::milliseconds(50));
    }
    return true;
}

bool CFlowDriver::WaitForStep(E_MSG_STEP step, std::chrono::seconds limit) {
    return WaitUntil(
        [&] {
            // Matches any recorded step, not only the latest, so a step that has already passed
            // still counts.
            for (const Step& s : Steps())
                if (s.step == step) return true;
            return false;
        },
        limit);
}

std::vector<CFlowDriver::Record> CFlowDriver::Records() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vecRecords;
}

std::vector<CFlowDriver::Step> CFlowDriver::Steps() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vecSteps;
}

std::vector<CFlowDriver::Error> CFlowDriver::Errors() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vecErrors;
}

int CFlowDriver::ResultCallbacks() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_nResultCallbacks;
}

bool CFlowDriver::LastResultTaken() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_bLastResultTaken;
}
