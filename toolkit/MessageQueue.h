#pragma once
// The UI thread's message queue: posted messages, tasks and input in one first-in first-out
// line, the quit request, window timers, and the choice of display backend. One per process;
// every window belongs to the thread that takes its messages (the UI thread).
//
// Order of what GetMessage hands out: queued items in the order they were queued (so messages
// posted by one thread keep their order), then the quit message, then WM_PAINT for windows
// marked invalid, then WM_TIMER for due timers; with nothing to do it sleeps until something is
// queued or the next timer is due.
//
// The clock is real time, or a manual clock that only the test driver moves (AdvanceClock), so
// that tests decide exactly when timers fire.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "toolkit/Backend.h"
#include "toolkit/InputRouter.h"

class CMessageQueue {
public:
    static CMessageQueue& Get();

    // The display backend; made on first use (real windows when a display opens, else headless). UI thread.
    IBackend& Backend();
    // Replaces the backend; only while no window exists. UI thread.
    void SetBackend(std::unique_ptr<IBackend> pBackend);
    bool HasBackend() const {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_pBackend != nullptr;
    }

    // Any thread.
    void Post(const MSG& msg);
    void PostTask(std::function<void()> fnTask);
    void PostInput(const CInputEvent& ev);
    void PostQuit(int nExitCode);

    // UI thread. False when the message is WM_QUIT (the quit request is then used up).
    bool GetMessage(MSG& msg);
    // Sends a taken message to its window; 0 when the window is gone.
    LRESULT Dispatch(const MSG& msg);

    // Timers (UI thread).
    void SetTimer(HWND hWnd, UINT_PTR nId, UINT nElapse);
    bool KillTimer(HWND hWnd, UINT_PTR nId);
    void KillTimers(HWND hWnd);
    bool HasTimer(HWND hWnd, UINT_PTR nId) const;

    // Milliseconds on the queue's clock (UI thread).
    std::int64_t Now() const;
    // Manual clock on or off (UI thread). Switching keeps the current reading.
    void SetManualClock(bool bManual);
    bool IsManualClock() const { return m_bManualClock; }
    // Moves the manual clock to nTime (UI thread); timers due by then fire from the next GetMessage.
    void SetClock(std::int64_t nTime);
    // The earliest due time of any timer, or -1 without timers (UI thread).
    std::int64_t NextTimerDue() const;

    // Waits until the UI thread sleeps in GetMessage with nothing to do; false on time-out.
    // Any thread but the UI thread.
    bool WaitIdle(int nTimeoutMs);

    CInputRouter& Router() { return m_router; }

    // Drops everything queued, every timer, the quit request and the manual clock (the driver,
    // between tests; no window may exist).
    void Reset();

private:
    struct CItem {
        enum class EKind { Message, Task, Input } kind = EKind::Message;
        MSG msg;
        std::function<void()> fnTask;
        CInputEvent input;
    };
    struct CTimer {
        HWND hwnd = nullptr;
        UINT_PTR nId = 0;
        UINT nElapse = 0;
        std::int64_t nDue = 0;
        std::uint64_t nOrder = 0;
    };

    CMessageQueue();
    void Enqueue(CItem item);
    bool TakeDueTimer(MSG& msg);
    int MillisecondsToNextTimer() const;

    std::unique_ptr<IBackend> m_pBackend;  // replaced under m_mtx; read without it on the UI thread
    CInputRouter m_router;

    mutable std::mutex m_mtx;
    std::condition_variable m_cvIdle;
    std::deque<CItem> m_queItems;
    bool m_bQuit = false;
    int m_nQuitCode = 0;
    bool m_bIdle = false;

    std::vector<CTimer> m_vecTimers;
    std::uint64_t m_nTimerOrder = 0;
    bool m_bManualClock = false;
    std::int64_t m_nManualNow = 0;
    std::int64_t m_nClockOffset = 0;  // added to the real clock, so switching keeps the reading
};
