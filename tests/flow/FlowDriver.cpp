#include "FlowDriver.h"

#include "download/DownloadReuse.h"
#include "download/PlanRanges.h"
#include "platform/Paths.h"
#include "platform/TextConv.h"
#include "runners/NetFrameworkCheck.h"
#include "state/InstallPublic.h"

void CFlowDriver::RequestUpdateCheck(const std::string& url) {
    m_manager.StartUpdateCheck(url, [this](const UrlSizeMap& map) {
        const bool taken = TakeUpResult(map);
        std::lock_guard<std::mutex> lock(m_mtx);
        ++m_nResultCallbacks;
        m_bLastResultTaken = taken;
        m_cv.notify_all();
        return taken;
    });
}

bool CFlowDriver::TakeUpResult(const UrlSizeMap& map) {
    CInstallPublic* state = CInstallPublic::Instance();
    std::vector<std::string> needed;
    if (!IsNetFrameworkAtLeast(kNetFramework452Release)) needed.push_back(platform::WideToUtf8(state->GetNetFrameName()));
    needed.push_back(platform::WideToUtf8(state->GetSoftwareName()));
    if (map.empty()) return false;

    bool allReused = true;
    for (const std::string& text : needed) {
        std::string url;
        uint32_t size = 0;
        FindNeededUrl(map, text, url, size);
        if (size == 0) {
            m_vecFiles.clear();
            m_manager.ClearInstallers();
            DownloadTotals::Reset();
            return false;
        }
        const std::wstring name = platform::Utf8ToWide(platform::FileNameOfUrl(url));
        const std::wstring local = state->GetDownloadsDir() + name;
        if (IsCompleteDownload(local, size, state->GetServerTime(name))) {
            m_manager.AddInstaller(local);
            ++m_nReused;
        } else {
            allReused = false;
            for (auto& range : PlanRanges(url, local, size, state->AreRangesServed(url)))
                m_vecFiles.push_back(range);
        }
    }
    StartWork(allReused);
    return true;
}

void CFlowDriver::StartWork(bool allReused) {
    auto progress = [this](const _tagDownloadInfo& info) {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_vecRecords.push_back({info, std::chrono::steady_clock::now()});
        m_cv.notify_all();
    };
    auto step = [this](const StepTable& table, const E_MSG_STEP& s) {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_vecSteps.push_back({table, s});
        m_cv.notify_all();
    };
    auto error = [this](const int& code, const E_MSG_STEP& s) {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_vecErrors.push_back({code, s});
        m_cv.notify_all();
    };
    if (allReused) {
        m_manager.StartProgress(progress, step, error);
        m_manager.RunInstallers();
        return;
    }
    for (const auto& file : m_vecFiles) {
        m_manager.AddDownload(file);
        file->Start();
    }
    m_manager.StartProgress(progress, step, error);
}

bool CFlowDriver::WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    // `done` may use the locking accessors, so it is checked outside the lock; a report wakes the
    // wait early, and a short period covers conditions that no report announces.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::unique_lock<std::mutex> lock(m_mtx);
        m_cv.wait_for(lock, std::chrono::milliseconds(50));
    }
    return true;
}

bool CFlowDriver::WaitForStep(E_MSG_STEP step, std::chrono::seconds limit) {
    return WaitUntil(
        [&] {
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
