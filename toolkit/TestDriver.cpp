/*
 * Runs the toolkit on its own UI thread and lets the calling thread act on it. Start launches Run,
 * which brings up a display, sets the clock mode and scale, runs the set-up, and then loops over
 * messages until a posted task sets m_bStopping. Queries and actions either run code through Call,
 * which posts a task and waits on its promise, or inject input events into the message queue and
 * then wait for the queue to go idle. Waits that run out set m_bTimedOut, and a Call whose task
 * never finishes aborts the process. Stop posts the stop task and repeats quit messages until the
 * thread finishes.
 */
#include "toolkit/TestDriver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "toolkit/AccessibleTree.h"
#include "toolkit/ControlUI.h"
#include "toolkit/Display.h"
#include "toolkit/HeadlessBackend.h"
#include "toolkit/MessageQueue.h"
#include "toolkit/NativeWindow.h"
#include "toolkit/PaintManagerUI.h"
#include "toolkit/UiScale.h"
#include "toolkit/WinApi.h"

namespace toolkit {

using DuiLib::CControlUI;
using DuiLib::CPaintManagerUI;

namespace {

// Bounds the timer steps of one AdvanceTime: a 1 ms timer over a long advance stays finite.
constexpr int kMaxTimerSteps = 100000;

}  // namespace

CTestDriver::CTestDriver() : CTestDriver(COptions()) {}

CTestDriver::CTestDriver(const COptions& options) : m_options(options) {}

CTestDriver::~CTestDriver() {
    Stop();
}

bool CTestDriver::Start(std::function<void()> fnSetup) {
    // While a UI thread exists, a second Start changes nothing and answers false.
    if (m_thUi.joinable()) return false;
    std::promise<bool> started;
    std::future<bool> ready = started.get_future();
    // These flags are reset so that a driver can start again after Stop has joined its thread.
    m_bStopping = false;
    m_bUiDone = false;
    m_thUi = std::thread(&CTestDriver::Run, this, std::move(fnSetup), std::move(started));
    // This blocks until Run reports whether the display came up. On failure Run has already
    // returned, so the join does not wait.
    if (!ready.get()) {
        m_thUi.join();
        return false;
    }
    return true;
}

void CTestDriver::Run(std::function<void()> fnSetup, std::promise<bool> started) {
    // The id is recorded so that Call made from the UI thread runs directly instead of posting to
    // itself.
    m_idUi = std::this_thread::get_id();
    // Without a named SDL driver, real windows are the desktop's own (Win32's on Windows).
    const bool up = m_options.bHeadless ? UseHeadlessDisplay() : UseDesktopDisplay(m_options.pszSdlDriver);
    if (!up) {
        // m_bUiDone is set before the answer, so Stop and the waits see the thread as ended.
        m_bUiDone = true;
        started.set_value(false);
        return;
    }
    // Clock mode and scale are set before fnSetup, so windows made during set-up already use them.
    CMessageQueue::Get().SetManualClock(m_options.bManualClock);
    SetScaleOverride(m_options.dScale);
    started.set_value(true);
    if (fnSetup) fnSetup();
    MSG msg;
    while (!m_bStopping) {
        // A false result means a quit message. It is counted and its code kept, but only
        // m_bStopping ends this loop.
        if (!::GetMessageW(&msg, nullptr, 0, 0)) {
            m_nExitCode = static_cast<int>(msg.wParam);
            ++m_nQuits;
            continue;
        }
        ::DispatchMessageW(&msg);
    }
    CloseDisplay();
    m_bUiDone = true;
}

void CTestDriver::Stop() {
    if (!m_thUi.joinable()) return;
    // When Run has already ended (for example, the display failed), only the join remains.
    if (!m_bUiDone) {
        CMessageQueue::Get().PostTask([this] { m_bStopping = true; });
        // Quit messages end any loops the set-up or a modal dialog runs; keep sending them until
        // the thread is out.
        for (int i = 0; i < 600 && !m_bUiDone; ++i) {
            ::PostQuitMessage(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    m_thUi.join();
}

void CTestDriver::Post(std::function<void()> fnTask) {
    CMessageQueue::Get().PostTask(std::move(fnTask));
}

bool CTestDriver::WaitFor(std::future<void>& future) {
    // The future is polled every 20 ms, and the wait gives up early with false once the UI thread
    // has ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.nTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (future.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready) return true;
        if (m_bUiDone) return false;
    }
    m_bTimedOut = true;
    // The task is still queued or running and holds references into the caller's frame: going on
    // would let it read a finished test's locals. Stop here, with the reason, instead.
    std::fprintf(stderr, "test driver: a call on the UI thread ran past %d ms; stopping\n",
                 m_options.nTimeoutMs);
    std::fflush(stderr);
    std::abort();
}

bool CTestDriver::WaitIdle() {
    // Once the UI thread has ended, nothing can become idle, so this answers false at once.
    if (m_bUiDone) return false;
    if (CMessageQueue::Get().WaitIdle(m_options.nTimeoutMs)) return true;
    m_bTimedOut = true;
    return false;
}

bool CTestDriver::WaitUntil(std::function<bool()> pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.nTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline && !m_bUiDone) {
        // pred runs on the UI thread about every 10 ms until it holds, the limit passes or the
        // thread ends.
        if (Call([&pred] { return pred(); })) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_bTimedOut = true;
    return false;
}

CPaintManagerUI* CTestDriver::ManagerOf(HWND hWnd) {
    return CPaintManagerUI::FromWindow(hWnd);
}

CControlUI* CTestDriver::ControlOf(HWND hWnd, const std::wstring& strControl) {
    CPaintManagerUI* manager = ManagerOf(hWnd);
    return manager == nullptr ? nullptr : manager->FindControl(strControl.c_str());
}

HWND CTestDriver::FindWindow(const std::wstring& strWindow) {
    return Call([&strWindow]() -> HWND {
        // An empty name gives the active window of the router.
        if (strWindow.empty()) return CMessageQueue::Get().Router().Active();
        // The class name is tried first, then the title.
        HWND hWnd = ::FindWindowW(strWindow.c_str(), nullptr);
        return hWnd != nullptr ? hWnd : ::FindWindowW(nullptr, strWindow.c_str());
    });
}

std::wstring CTestDriver::ActiveWindowClass() {
    return Call([]() -> std::wstring {
        auto window = CNativeWindow::Find(CMessageQueue::Get().Router().Active());
        return window ? window->ClassName() : L"";
    });
}

std::optional<std::wstring> CTestDriver::GetFocusedControl(const std::wstring& strWindow) {
    HWND hWnd = FindWindow(strWindow);
    return Call([&]() -> std::optional<std::wstring> {
        CPaintManagerUI* manager = ManagerOf(hWnd);
        if (manager == nullptr) return std::nullopt;
        // No manager gives nullopt; a window with no focused control gives an empty name.
        return manager->GetFocus() == nullptr ? L"" : manager->GetFocus()->GetName();
    });
}

std::optional<std::wstring> CTestDriver::AccessibleTree(const std::wstring& strWindow) {
    HWND hWnd = FindWindow(strWindow);
    return Call([&]() -> std::optional<std::wstring> {
        CPaintManagerUI* manager = ManagerOf(hWnd);
        auto window = CNativeWindow::Find(hWnd);
        if (manager == nullptr || !window) return std::nullopt;
        // Layout is brought up to date so that the tree shows current positions.
        manager->UpdateLayout();
        return DuiLib::WriteAccessibleTree(*manager, window->Title());
    });
}

bool CTestDriver::Inject(HWND hWnd, const CInputEvent& ev) {
    // A null window queues nothing and answers false, which is how the callers detect a missing
    // window.
    if (hWnd == nullptr) return false;
    CInputEvent event = ev;
    event.hwnd = hWnd;
    CMessageQueue::Get().PostInput(event);
    return true;
}

bool CTestDriver::ClickAt(const std::wstring& strWindow, POINT ptClient) {
    HWND hWnd = FindWindow(strWindow);
    const std::optional<RECT> rc = GetWindowRect(strWindow);
    if (hWnd == nullptr || !rc) return false;
    CInputEvent ev;
    ev.ptClient = ptClient;
    // The screen point is the window's corner plus the client point: a window at 100,50 and a
    // client point of 10,20 gives 110,70.
    ev.ptScreen = POINT{rc->left + ptClient.x, rc->top + ptClient.y};
    ev.bHasScreen = true;
    // The move comes first so that hit testing and hot state see the pointer before the press.
    for (auto kind :
         {CInputEvent::EKind::MouseMove, CInputEvent::EKind::MouseDown, CInputEvent::EKind::MouseUp}) {
        ev.kind = kind;
        Inject(hWnd, ev);
    }
    return WaitIdle();
}

bool CTestDriver::Click(const std::wstring& strWindow, const std::wstring& strControl) {
    HWND hWnd = FindWindow(strWindow);
    // The middle of the part of the control that its window shows.
    const std::optional<POINT> point = Call([&]() -> std::optional<POINT> {
        CPaintManagerUI* manager = ManagerOf(hWnd);
        CControlUI* control = ControlOf(hWnd, strControl);
        if (manager == nullptr || control == nullptr || !control->IsVisible()) return std::nullopt;
        manager->UpdateLayout();
        RECT rc = control->GetPos();
        RECT client;
        ::GetClientRect(hWnd, &client);
        // The point is kept inside the client area. A control spanning 180 to 260 in a 200-wide
        // client becomes 180 to 200, with its middle at 190.
        rc = RECT{std::max(rc.left, client.left), std::max(rc.top, client.top),
                  std::min(rc.right, client.right), std::min(rc.bottom, client.bottom)};
        if (rc.left >= rc.right || rc.top >= rc.bottom) return std::nullopt;
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    });
    if (!point) return false;
    return ClickAt(strWindow, *point);
}

bool CTestDriver::Hover(const std::wstring& strWindow, const std::wstring& strControl) {
    HWND hWnd = FindWindow(strWindow);
    // Unlike Click, the midpoint is not clipped to the client area.
    const std::optional<RECT> pos = GetPos(strWindow, strControl);
    const std::optional<RECT> rc = GetWindowRect(strWindow);
    if (hWnd == nullptr || !pos || !rc) return false;
    CInputEvent ev;
    ev.kind = CInputEvent::EKind::MouseMove;
    ev.ptClient = POINT{(pos->left + pos->right) / 2, (pos->top + pos->bottom) / 2};
    ev.ptScreen = POINT{rc->left + ev.ptClient.x, rc->top + ev.ptClient.y};
    ev.bHasScreen = true;
    Inject(hWnd, ev);
    return WaitIdle();
}

bool CTestDriver::Drag(const std::wstring& strWindow, POINT ptClient, int dx, int dy, int nSteps) {
    HWND hWnd = FindWindow(strWindow);
    const std::optional<RECT> rc = GetWindowRect(strWindow);
    if (hWnd == nullptr || !rc) return false;
    // At least one step, so the division below is defined and there is always one move.
    nSteps = std::max(nSteps, 1);
    CInputEvent ev;
    ev.kind = CInputEvent::EKind::MouseDown;
    ev.ptClient = ptClient;
    const POINT start{rc->left + ptClient.x, rc->top + ptClient.y};
    ev.ptScreen = start;
    ev.bHasScreen = true;
    Inject(hWnd, ev);
    // The screen position is what a display reports; the client one is relative to where the
    // window stood when the press began (as a display reports it while the pointer is grabbed).
    for (int i = 1; i <= nSteps; ++i) {
        ev.kind = CInputEvent::EKind::MouseMove;
        // Integer steps with dx 10 and 4 steps give 2, 5, 7, 10, so the last move lands exactly on
        // dx.
        ev.ptScreen = POINT{start.x + dx * i / nSteps, start.y + dy * i / nSteps};
        ev.ptClient = POINT{ptClient.x + dx * i / nSteps, ptClient.y + dy * i / nSteps};
        Inject(hWnd, ev);
    }
    // The release reuses the last move's position.
    ev.kind = CInputEvent::EKind::MouseUp;
    Inject(hWnd, ev);
    return WaitIdle();
}

bool CTestDriver::Type(const std::wstring& strWindow, const std::wstring& strText) {
    CInputEvent ev;
    ev.kind = CInputEvent::EKind::Text;
    ev.strText = strText;
    if (!Inject(FindWindow(strWindow), ev)) return false;
    return WaitIdle();
}

bool CTestDriver::PressKey(const std::wstring& strWindow, int nKey, int nMods) {
    HWND hWnd = FindWindow(strWindow);
    CInputEvent ev;
    ev.kind = CInputEvent::EKind::KeyDown;
    ev.nKey = nKey;
    ev.nMods = nMods;
    if (!Inject(hWnd, ev)) return false;
    // The release follows the press without a check, since the window was found for the press.
    ev.kind = CInputEvent::EKind::KeyUp;
    Inject(hWnd, ev);
    return WaitIdle();
}

std::optional<std::wstring> CTestDriver::GetText(const std::wstring& strWindow,
                                                 const std::wstring& strControl) {
    HWND hWnd = FindWindow(strWindow);
    return Call([&]() -> std::optional<std::wstring> {
        CControlUI* control = ControlOf(hWnd, strControl);
        if (control == nullptr) return std::nullopt;
        return control->GetText();
    });
}

std::optional<bool> CTestDriver::IsVisible(const std::wstring& strWindow, const std::wstring& strControl) {
    HWND hWnd = FindWindow(strWindow);
    return Call([&]() -> std::optional<bool> {
        CControlUI* control = ControlOf(hWnd, strControl);
        if (control == nullptr) return std::nullopt;
        return control->IsVisible();
    });
}

std::optional<bool> CTestDriver::IsEnabled(const std::wstring& strWindow, const std::wstring& strControl) {
    HWND hWnd = FindWindow(strWindow);
    return Call([&]() -> std::optional<bool> {
        CControlUI* control = ControlOf(hWnd, strControl);
        if (control == nullptr) return std::nullopt;
        return control->IsEnabled();
    });
}

std::optional<RECT> CTestDriver::GetPos(const std::wstring& strWindow, const std::wstring& strControl) {
    HWND hWnd = FindWindow(strWindow);
    return Call([&]() -> std::optional<RECT> {
        CPaintManagerUI* manager = ManagerOf(hWnd);
        CControlUI* control = ControlOf(hWnd, strControl);
        if (manager == nullptr || control == nullptr) return std::nullopt;
        manager->UpdateLayout();
        return control->GetPos();
    });
}

std::optional<RECT> CTestDriver::GetWindowRect(const std::wstring& strWindow) {
    HWND hWnd = FindWindow(strWindow);
    return Call([&]() -> std::optional<RECT> {
        RECT rc;
        if (!::GetWindowRect(hWnd, &rc)) return std::nullopt;
        return rc;
    });
}

void CTestDriver::AdvanceTime(int nMs) {
    if (m_bUiDone) return;
    CMessageQueue& queue = CMessageQueue::Get();
    // The target is counted from the UI thread's clock; a negative nMs moves it by nothing.
    const std::int64_t target = Call([&queue] { return queue.Now(); }) + std::max(nMs, 0);
    for (int step = 0; step < kMaxTimerSteps && !m_bUiDone; ++step) {
        const std::int64_t next = Call([&queue] { return queue.NextTimerDue(); });
        // A negative answer means no timer is due. A timer past the target ends the stepping.
        if (next < 0 || next > target) break;
        // The clock jumps to each due time in turn, so each timer sees its own time. A 30 ms timer
        // advanced by 100 from 0 fires at 30, 60 and 90, and then the clock ends at 100.
        Call([&queue, next] { queue.SetClock(next); });
        WaitIdle();
    }
    // The clock ends on the target even when the step limit stopped the loop.
    Call([&queue, target] { queue.SetClock(target); });
    WaitIdle();
}

void CTestDriver::RunFor(int nMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(nMs, 0)));
    WaitIdle();
}

bool CTestDriver::Screenshot(const std::wstring& strWindow, const std::string& strPngPath) {
    HWND hWnd = FindWindow(strWindow);
    return Call([&]() -> bool {
        auto window = CNativeWindow::Find(hWnd);
        if (!window) return false;
        // The window is painted first, so the file shows its current state.
        if (CPaintManagerUI* manager = ManagerOf(hWnd)) manager->Paint();
        return window->WritePng(strPngPath);
    });
}

std::uint32_t CTestDriver::PixelAt(const std::wstring& strWindow, int x, int y) {
    HWND hWnd = FindWindow(strWindow);
    return Call([&]() -> std::uint32_t {
        auto window = CNativeWindow::Find(hWnd);
        if (!window) return 0;
        // Painted only when something changed since: tests sample many pixels of one picture,
        // and a paint costs milliseconds (tens at scale 2) under Wine's GDI+.
        if (window->IsInvalid() || window.get() != m_pLastPainted) {
            if (CPaintManagerUI* manager = ManagerOf(hWnd)) manager->Paint();
            window->Validate();
            m_pLastPainted = window.get();
        }
        return window->BackBuffer().PixelAt(x, y);
    });
}

std::optional<SIZE> CTestDriver::GetScreenSize(const std::wstring& strWindow) {
    HWND hWnd = FindWindow(strWindow);
    return Call([&]() -> std::optional<SIZE> {
        auto window = CNativeWindow::Find(hWnd);
        if (!window) return std::nullopt;
        // Window sizes are in layout units and are turned into screen pixels.
        return SIZE{ToScreen(window->Width()), ToScreen(window->Height())};
    });
}

void CTestDriver::SetClipboardText(const std::wstring& strText) {
    Call([&strText] { CMessageQueue::Get().Backend().SetClipboardText(strText); });
}

void CTestDriver::SetScreen(const RECT& rcMonitor, const RECT& rcWork) {
    Call([&] {
        // Only the headless backend takes a screen; on other backends this does nothing.
        if (auto* headless = dynamic_cast<CHeadlessBackend*>(&CMessageQueue::Get().Backend())) {
            headless->SetScreen(rcMonitor, rcWork);
        }
    });
}

}  // namespace toolkit
