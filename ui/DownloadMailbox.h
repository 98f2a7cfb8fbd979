#pragma once
// What the flow's threads hand to the download window: the latest progress record and the
// update-check results, kept under a lock of their own, each announced by a message posted to
// the window. A failure is not handed over here: it is announced only, and the window reads it
// from the download job, where the flow keeps it. The listeners hold the mailbox (shared), never the window,
// so a listener that fires after the window has gone only posts to a handle that no longer exists.
//
// Thread-safe: the Put and Post operations run on any thread, the Take operations on the UI thread.
#include <deque>
#include <mutex>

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

    // One update-check result: the map, why it is empty, and what the probes found.
    struct CUpdateResult {
        UrlSizeMap map;
        FailureReason failure;
        ProbeTable probes;
    };
    // Keeps an update-check result for the UI thread, in arrival order.
    void PutUpdateResult(CUpdateResult result);
    // The oldest result not yet taken; false when there is none.
    bool TakeUpdateResult(CUpdateResult& result);

    // PostMessageW to the window; false when the window is gone.
    bool Post(UINT uMsg, WPARAM wParam, LPARAM lParam) const;

private:
    const HWND m_hWnd;
    mutable std::mutex m_mtx;
    _tagDownloadInfo m_info;
    std::deque<CUpdateResult> m_queResults;
};
