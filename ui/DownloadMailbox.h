#pragma once
// What the message manager's threads hand to the download window: the latest progress record and
// the update-check results, kept under a lock of their own, each announced by a message posted to
// the window. The listeners hold the mailbox (shared), never the window, so a listener that
// fires after the window has gone only posts to a handle that no longer exists.
//
// Thread-safe: the Put and Post operations run on any thread, the Take operations on the UI thread.
#include <deque>
#include <mutex>
#include <utility>

#include "download/DownloadInfo.h"
#include "download/UpdateCheck.h"
#include "state/FailureReason.h"
#include "toolkit/WinDef.h"

class CDownloadMailbox {
public:
    explicit CDownloadMailbox(HWND hWnd) : m_hWnd(hWnd) {}

    HWND Window() const { return m_hWnd; }

    // Replaces the progress record with a copy of `info` (the last report wins).
    void PutProgress(const _tagDownloadInfo& info);
    // A copy of the latest progress record.
    _tagDownloadInfo TakeProgress() const;
    // The address of the record, for the message's second parameter (not read through it).
    const _tagDownloadInfo* ProgressAddress() const { return &m_info; }

    // Keeps an update-check result (and why it is empty) for the UI thread, in arrival order.
    void PutUpdateResult(const UrlSizeMap& map, const FailureReason& failure = FailureReason());
    // The oldest result not yet taken; false when there is none.
    bool TakeUpdateResult(UrlSizeMap& map);
    bool TakeUpdateResult(UrlSizeMap& map, FailureReason& failure);

    // Keeps why the download failed, for the failed page (the first one until it is taken).
    void PutFailure(const FailureReason& failure);
    // The failure kept, and forgets it; no failure when none was kept.
    FailureReason TakeFailure();

    // PostMessageW to the window; false when the window is gone.
    bool Post(UINT uMsg, WPARAM wParam, LPARAM lParam) const;

private:
    const HWND m_hWnd;
    mutable std::mutex m_mtx;
    _tagDownloadInfo m_info;
    std::deque<std::pair<UrlSizeMap, FailureReason>> m_queResults;
    FailureReason m_failure;
};
