/*
 * Passes results from worker threads to the UI thread. Workers store progress or queue an
 * update-check result under one mutex and then post a message; the UI thread takes the result when
 * the message arrives.
 */
#include "ui/DownloadMailbox.h"

#include <utility>

#include "toolkit/WinApi.h"

void CDownloadMailbox::PutProgress(const _tagDownloadInfo& info) {
    std::lock_guard<std::mutex> lock(m_mtx);
    // Each put overwrites the record, so only the latest progress survives.
    m_info = info;
}

// Returns a copy and leaves the record in place until the next put replaces it.
_tagDownloadInfo CDownloadMailbox::TakeProgress() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_info;
}

void CDownloadMailbox::PutUpdateResult(CUpdateResult result) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_queResults.push_back(std::move(result));
}

// Hands out results oldest first. It returns false and leaves `result` untouched when the queue is
// empty.
bool CDownloadMailbox::TakeUpdateResult(CUpdateResult& result) {
    std::lock_guard<std::mutex> lock(m_mtx);
    if (m_queResults.empty()) return false;
    result = std::move(m_queResults.front());
    m_queResults.pop_front();
    return true;
}

// True only when the message was queued for the window.
bool CDownloadMailbox::Post(UINT uMsg, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessageW(m_hWnd, uMsg, wParam, lParam) != FALSE;
}
