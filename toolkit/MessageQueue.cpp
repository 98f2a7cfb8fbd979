/*
 * Runs the UI thread's message loop. Any thread can add messages, tasks and input to a locked
 * deque and wake the backend; GetMessage, on the UI thread, pumps backend input into that deque,
 * runs tasks and routes input itself, and returns only posted messages, WM_QUIT, WM_PAINT and
 * WM_TIMER. Timers live in a vector that only the UI thread touches, without the lock, and are
 * compared against Now: either the steady clock plus an offset, or a manual value. With nothing
 * pending, GetMessage marks itself idle under the lock, wakes WaitIdle callers and blocks in the
 * backend until the next timer is due.
 */
#include "toolkit/MessageQueue.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "toolkit/DesktopBackend.h"
#include "toolkit/HeadlessBackend.h"
#include "toolkit/NativeWindow.h"
#include "toolkit/UiScale.h"

namespace {

// The steady clock's epoch is unspecified, so only differences of this value mean anything; Now
// adds m_nClockOffset to it.
std::int64_t RealMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CMessageQueue& CMessageQueue::Get() {
    // The pointer is never deleted, so the queue is not destroyed during static destruction and
    // calls made then still find it.
    static CMessageQueue* queue = new CMessageQueue();  // lives to the end of the process
    return *queue;
}

// The queue's clock starts at 0. For example, if the real clock reads 5000 the offset is -5000,
// and 250 ms later Now returns 250.
CMessageQueue::CMessageQueue() : m_nClockOffset(-RealMilliseconds()) {}

IBackend& CMessageQueue::Backend() {
    // The backend is created on first use and falls back to headless when no desktop backend can
    // be made; it goes through SetBackend so the desktop scale is set as well.
    if (!m_pBackend) {
        std::unique_ptr<IBackend> backend = CreateDesktopBackend();
        if (!backend) backend = std::make_unique<CHeadlessBackend>();
        SetBackend(std::move(backend));
    }
    return *m_pBackend;
}

void CMessageQueue::SetBackend(std::unique_ptr<IBackend> pBackend) {
    std::unique_ptr<IBackend> old;
    {
        // Other threads wake the backend under this lock, so none can reach the old one after.
        std::lock_guard<std::mutex> lock(m_mtx);
        // The old backend stays in the local variable until the function returns, so it is
        // destroyed outside the lock.
        old = std::move(m_pBackend);
        m_pBackend = std::move(pBackend);
    }
    // A null backend leaves the current desktop scale unchanged.
    if (m_pBackend) toolkit::SetDesktopScale(m_pBackend->DesktopScale());
}

// Clears the idle flag so that WaitIdle does not return while this item is pending. Before the
// first Backend() call there is nothing to wake; the item is still seen, because GetMessage checks
// the deque before it waits.
void CMessageQueue::Enqueue(CItem item) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_queItems.push_back(std::move(item));
    m_bIdle = false;
    if (m_pBackend) m_pBackend->Wake();
}

void CMessageQueue::Post(const MSG& msg) {
    CItem item;
    item.kind = CItem::EKind::Message;
    item.msg = msg;
    Enqueue(std::move(item));
}

void CMessageQueue::PostTask(std::function<void()> fnTask) {
    CItem item;
    item.kind = CItem::EKind::Task;
    item.fnTask = std::move(fnTask);
    Enqueue(std::move(item));
}

void CMessageQueue::PostInput(const CInputEvent& ev) {
    CItem item;
    item.kind = CItem::EKind::Input;
    item.input = ev;
    Enqueue(std::move(item));
}

// The quit request is a flag, not a queued item, so a later call overwrites the exit code.
// GetMessage hands it out only once the deque is empty.
void CMessageQueue::PostQuit(int nExitCode) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_bQuit = true;
    m_nQuitCode = nExitCode;
    m_bIdle = false;
    if (m_pBackend) m_pBackend->Wake();
}

bool CMessageQueue::GetMessage(MSG& msg) {
    IBackend& backend = Backend();
    std::vector<CInputEvent> events;
    for (;;) {
        events.clear();
        backend.PumpEvents(events);
        if (!events.empty()) {
            std::lock_guard<std::mutex> lock(m_mtx);  // no wake-up needed: this is the UI thread
            for (const CInputEvent& ev : events) {
                CItem item;
                item.kind = CItem::EKind::Input;
                item.input = ev;
                // The display speaks screen pixels; windows and controls take layout pixels.
                item.input.ptClient = toolkit::ToLayout(ev.ptClient);
                item.input.ptScreen = toolkit::ToLayout(ev.ptScreen);
                m_queItems.push_back(std::move(item));
            }
        }

        CItem item;
        bool have = false;
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            m_bIdle = false;
            if (!m_queItems.empty()) {
                item = std::move(m_queItems.front());
                m_queItems.pop_front();
                have = true;
            } else if (m_bQuit) {
                m_bQuit = false;
                msg = MSG{};
                msg.message = WM_QUIT;
                msg.wParam = static_cast<WPARAM>(m_nQuitCode);
                return false;
            }
        }
        if (have) {
            switch (item.kind) {
                case CItem::EKind::Message:
                    msg = item.msg;
                    // The time is stamped when the message is taken, not when it was posted.
                    msg.time = static_cast<DWORD>(Now());
                    return true;
                case CItem::EKind::Task:
                    // Tasks run outside the lock, so they may post more items; the loop then
                    // continues instead of returning.
                    item.fnTask();
                    continue;
                case CItem::EKind::Input:
                    m_router.Route(item.input);
                    continue;
            }
        }
        // All returns a copy, so a handler cannot change the list during this walk. Only the
        // oldest invalid window is painted per call; Validate makes the next call move on to the
        // next one.
        for (auto& window : CNativeWindow::All()) {
            if (window->IsInvalid() && window->IsVisible() && !window->IsMinimized() &&
                !window->IsDestroyed()) {
                window->Validate();
                msg = MSG{};
                msg.hwnd = window->Handle();
                msg.message = WM_PAINT;
                return true;
            }
        }
        if (TakeDueTimer(msg)) return true;

        const int timeout = MillisecondsToNextTimer();
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            // Rechecks under the lock for items posted after the pump. Any later Post clears the
            // idle flag and wakes the backend, so WaitForEvents returns.
            if (!m_queItems.empty() || m_bQuit) continue;
            m_bIdle = true;
        }
        m_cvIdle.notify_all();
        backend.WaitForEvents(timeout);
    }
}

LRESULT CMessageQueue::Dispatch(const MSG& msg) {
    auto window = CNativeWindow::Find(msg.hwnd);
    if (!window || window->IsDestroyed()) return 0;
    return window->Send(msg.message, msg.wParam, msg.lParam);
}

void CMessageQueue::SetTimer(HWND hWnd, UINT_PTR nId, UINT nElapse) {
    // A period of 0 becomes 1 ms, e.g. SetTimer(h, 1, 0) is first due at Now() + 1.
    nElapse = std::max<UINT>(nElapse, 1);
    for (CTimer& timer : m_vecTimers) {
        // Setting an existing hwnd/id pair restarts it with the new period but keeps its creation
        // order.
        if (timer.hwnd == hWnd && timer.nId == nId) {
            timer.nElapse = nElapse;
            timer.nDue = Now() + nElapse;
            return;
        }
    }
    m_vecTimers.push_back(CTimer{hWnd, nId, nElapse, Now() + nElapse, m_nTimerOrder++});
}

bool CMessageQueue::KillTimer(HWND hWnd, UINT_PTR nId) {
    auto it = std::find_if(m_vecTimers.begin(), m_vecTimers.end(),
                           [&](const CTimer& t) { return t.hwnd == hWnd && t.nId == nId; });
    if (it == m_vecTimers.end()) return false;
    m_vecTimers.erase(it);
    return true;
}

void CMessageQueue::KillTimers(HWND hWnd) {
    std::erase_if(m_vecTimers, [&](const CTimer& t) { return t.hwnd == hWnd; });
}

bool CMessageQueue::HasTimer(HWND hWnd, UINT_PTR nId) const {
    return std::any_of(m_vecTimers.begin(), m_vecTimers.end(),
                       [&](const CTimer& t) { return t.hwnd == hWnd && t.nId == nId; });
}

// Of the timers that are due, this picks the earliest due time, with ties going to the older
// timer. Only one fires per call. For example, with A and B both due at 100 and Now at 120, A
// fires and is rescheduled, and B fires on the next call.
bool CMessageQueue::TakeDueTimer(MSG& msg) {
    const std::int64_t now = Now();
    CTimer* due = nullptr;
    for (CTimer& timer : m_vecTimers) {
        if (timer.nDue > now) continue;
        if (due == nullptr || timer.nDue < due->nDue ||
            (timer.nDue == due->nDue && timer.nOrder < due->nOrder)) {
            due = &timer;
        }
    }
    if (due == nullptr) return false;
    // Late timers are not made up for: the next one is a whole period from now.
    due->nDue = now + due->nElapse;
    msg = MSG{};
    msg.hwnd = due->hwnd;
    msg.message = WM_TIMER;
    msg.wParam = due->nId;
    msg.time = static_cast<DWORD>(now);
    return true;
}

std::int64_t CMessageQueue::NextTimerDue() const {
    std::int64_t next = -1;
    for (const CTimer& timer : m_vecTimers) {
        if (next < 0 || timer.nDue < next) next = timer.nDue;
    }
    return next;
}

int CMessageQueue::MillisecondsToNextTimer() const {
    // With the manual clock, time moves only through SetClock, so this returns -1, the same value
    // as when there are no timers at all.
    if (m_bManualClock) return -1;
    const std::int64_t next = NextTimerDue();
    if (next < 0) return -1;
    // Overdue timers give 0 and distant ones are capped at INT_MAX. For example, due at 1000 with
    // Now at 1200 gives 0.
    return static_cast<int>(std::clamp<std::int64_t>(next - Now(), 0, std::numeric_limits<int>::max()));
}

std::int64_t CMessageQueue::Now() const {
    return m_bManualClock ? m_nManualNow : RealMilliseconds() + m_nClockOffset;
}

// For example, with the real clock at 9000 and the offset at -5000, Now reads 4000 and the manual
// clock starts at 4000. After SetClock(6000), switching back when the real clock reads 9500 sets
// the offset to -3500, so Now still reads 6000.
void CMessageQueue::SetManualClock(bool bManual) {
    if (bManual == m_bManualClock) return;
    const std::int64_t now = Now();
    m_bManualClock = bManual;
    if (bManual) {
        m_nManualNow = now;
    } else {
        m_nClockOffset = now - RealMilliseconds();
    }
}

void CMessageQueue::SetClock(std::int64_t nTime) {
    // The manual clock never moves backwards, and the call does nothing while the real clock is in
    // use.
    if (m_bManualClock) m_nManualNow = std::max(m_nManualNow, nTime);
}

bool CMessageQueue::WaitIdle(int nTimeoutMs) {
    std::unique_lock<std::mutex> lock(m_mtx);
    // Idle means the UI thread reached the wait with an empty deque and no quit pending; every
    // Enqueue and PostQuit clears the flag again.
    return m_cvIdle.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                             [this] { return m_bIdle && m_queItems.empty() && !m_bQuit; });
}

void CMessageQueue::Reset() {
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_queItems.clear();
        m_bQuit = false;
        m_bIdle = false;
    }
    // Timers and the router are used only by the UI thread, so they are cleared outside the lock;
    // SetManualClock(false) keeps the current reading.
    m_vecTimers.clear();
    m_router.Reset();
    SetManualClock(false);
}
