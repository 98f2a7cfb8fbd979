#include "ui/DownloadMailbox.h"

#include "toolkit/WinApi.h"

void CDownloadMailbox::PutProgress(const _tagDownloadInfo& info) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_info = info;
}

_tagDownloadInfo CDownloadMailbox::TakeProgress() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_info;
}

void CDownloadMailbox::PutUpdateResult(const UrlSizeMap& map, const FailureReason& failure) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_queResults.emplace_back(map, failure);
}

bool CDownloadMailbox::TakeUpdateResult(UrlSizeMap& map) {
    FailureReason failure;
    return TakeUpdateResult(map, failure);
}

bool CDownloadMailbox::TakeUpdateResult(UrlSizeMap& map, FailureReason& failure) {
    std::lock_guard<std::mutex> lock(m_mtx);
    if (m_queResults.empty()) return false;
    map = std::move(m_queResults.front().first);
    failure = std::move(m_queResults.front().second);
    m_queResults.pop_front();
    return true;
}

void CDownloadMailbox::PutFailure(const FailureReason& failure) {
    std::lock_guard<std::mutex> lock(m_mtx);
    if (!m_failure.Failed()) m_failure = failure;
}

FailureReason CDownloadMailbox::TakeFailure() {
    std::lock_guard<std::mutex> lock(m_mtx);
    FailureReason failure = m_failure;
    m_failure = FailureReason();
    return failure;
}

bool CDownloadMailbox::Post(UINT uMsg, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessageW(m_hWnd, uMsg, wParam, lParam) != FALSE;
}
