/*
 * Runs without a display: native windows are objects that ignore every request, pumping yields no
 * events, the screen and clipboard are plain members, and waiting blocks on a condition variable
 * until Wake or the timeout.
 */
#include "toolkit/HeadlessBackend.h"

#include <chrono>

namespace {

// Accepts every window request and does nothing with it.
class CHeadlessWindow : public IBackendWindow {
public:
    void SetTitle(const std::wstring&) override {}
    void SetGeometry(const RECT&) override {}
    void Show(bool, bool) override {}
    void Minimize() override {}
    void Restore() override {}
    void SetShape(const CGdiRegion*, int, int) override {}
    void Present(CGdiBitmap&) override {}
    void SetIcon(const std::string&) override {}
    void SetOwner(IBackendWindow*) override {}
};

}  // namespace

CHeadlessBackend::CHeadlessBackend() : m_rcMonitor{0, 0, 1920, 1080}, m_rcWork{0, 0, 1920, 1040} {}

std::unique_ptr<IBackendWindow> CHeadlessBackend::CreateNativeWindow(HWND, const std::wstring&, const RECT&) {
    return std::make_unique<CHeadlessWindow>();
}

void CHeadlessBackend::PumpEvents(std::vector<CInputEvent>&) {}

void CHeadlessBackend::WaitForEvents(int nTimeoutMs) {
    std::unique_lock<std::mutex> lock(m_mtx);
    if (nTimeoutMs < 0) {
        // A negative timeout waits for Wake alone; the predicate also returns at once when Wake
        // came before the wait.
        m_cv.wait(lock, [this] { return m_bWoken; });
    } else {
        m_cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [this] { return m_bWoken; });
    }
    // Cleared on either outcome, so the next wait blocks again until a new Wake.
    m_bWoken = false;
}

void CHeadlessBackend::Wake() {
    {
        // The flag is set under the lock, so a waiter cannot miss it between testing it and
        // sleeping; the notification goes out after the lock is released.
        std::lock_guard<std::mutex> lock(m_mtx);
        m_bWoken = true;
    }
    m_cv.notify_all();
}

void CHeadlessBackend::GetScreen(HWND, RECT& rcMonitor, RECT& rcWork) {
    rcMonitor = m_rcMonitor;
    rcWork = m_rcWork;
}

bool CHeadlessBackend::GetMousePosition(POINT&) {
    // There is no pointer, so the position is never known.
    return false;
}

std::wstring CHeadlessBackend::GetClipboardText() {
    return m_strClipboard;
}

void CHeadlessBackend::SetClipboardText(const std::wstring& strText) {
    m_strClipboard = strText;
}

void CHeadlessBackend::SetScreen(const RECT& rcMonitor, const RECT& rcWork) {
    m_rcMonitor = rcMonitor;
    m_rcWork = rcWork;
}
