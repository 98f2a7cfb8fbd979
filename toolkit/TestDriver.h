#pragma once
// Drives windows the way a person would, for tests and the demo: it runs the UI thread (the
// display chosen first, then the caller's set-up, then a message loop), and from the calling
// thread finds windows (by class name or title) and controls (by name), clicks, types, presses
// keys, moves time on, reads texts, visibility and positions, and writes a window's picture to
// a PNG file. Input goes through the same path as real input (hit test, capture, focus,
// modality), so window code needs no special cases; modal loops run on the UI thread as usual
// and the driver waits for them to settle.
//
// Every operation waits until the UI thread is idle again (generous limits, 20 s by default) and
// answers false, nullopt or a default value when the window or control is not there, or when the
// UI thread did not answer in time. Call from one thread other than the UI thread. One driver
// runs at a time in a process (there is one UI thread and one message queue).
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

#include "toolkit/InputEvent.h"
#include "toolkit/WinDef.h"

class CNativeWindow;

namespace DuiLib {
class CControlUI;
class CPaintManagerUI;
}  // namespace DuiLib

namespace toolkit {

class CTestDriver {
public:
    // How long a call on the UI thread may take before the driver gives up on it. Sanitizers slow
    // a program several times over, and the limit is there for a hung call, not a slow one.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    static constexpr int kDefaultTimeoutMs = 200000;
#else
    static constexpr int kDefaultTimeoutMs = 20000;
#endif

    struct COptions {
        bool bHeadless = true;               // false: real windows (on pszSdlDriver when named)
        const char* pszSdlDriver = nullptr;  // CreateDesktopBackend's driver ("x11", "dummy"); null: its own
        bool bManualClock = true;            // timers fire only when AdvanceTime moves the clock
        int nTimeoutMs = kDefaultTimeoutMs;
        double dScale = 0;  // the screen scale of the windows (UiScale.h); 0: the display's own
    };

    CTestDriver();
    explicit CTestDriver(const COptions& options);
    ~CTestDriver();
    CTestDriver(const CTestDriver&) = delete;
    CTestDriver& operator=(const CTestDriver&) = delete;

    // Starts the UI thread: chooses the display, runs fnSetup (which may itself run message
    // loops, like the program's start-up), then takes messages until Stop. Returns once the
    // display is up: false when it could not start (nothing runs then).
    bool Start(std::function<void()> fnSetup);
    // Destroys every window, closes the display and ends the UI thread.
    void Stop();

    // Quit messages that reached the driver's own loop, and the exit code of the last one.
    int QuitCount() const { return m_nQuits.load(); }
    int LastExitCode() const { return m_nExitCode.load(); }
    // True once an operation gave up waiting for the UI thread.
    bool TimedOut() const { return m_bTimedOut.load(); }

    // Runs fn on the UI thread and returns what it returns (a default value on time-out).
    template <class F>
    auto Call(F fn) -> decltype(fn());
    // Waits until the UI thread has nothing to do.
    bool WaitIdle();
    // Checks pred on the UI thread until it holds (or the time limit passes).
    bool WaitUntil(std::function<bool()> pred);

    // The newest window whose class name or title is strWindow; null when none. An empty name is
    // the window that has the keyboard focus (where a real keyboard's keys go).
    HWND FindWindow(const std::wstring& strWindow);
    // The class name of the window that has the keyboard focus; empty when none.
    std::wstring ActiveWindowClass();
    bool Click(const std::wstring& strWindow, const std::wstring& strControl);
    bool ClickAt(const std::wstring& strWindow, POINT ptClient);
    // Presses at ptClient, moves the mouse by dx, dy in nSteps and releases.
    bool Drag(const std::wstring& strWindow, POINT ptClient, int dx, int dy, int nSteps = 4);
    // Types text into the window (its focused control); an empty window name types into the
    // window that has the keyboard focus, as PressKey does.
    bool Type(const std::wstring& strWindow, const std::wstring& strText);
    // Presses and releases a key (VK_*), with CInputEvent modifier bits held.
    bool PressKey(const std::wstring& strWindow, int nKey, int nMods = 0);
    // Moves the mouse over the control (hot look).
    bool Hover(const std::wstring& strWindow, const std::wstring& strControl);

    std::optional<std::wstring> GetText(const std::wstring& strWindow, const std::wstring& strControl);
    std::optional<bool> IsVisible(const std::wstring& strWindow, const std::wstring& strControl);
    std::optional<bool> IsEnabled(const std::wstring& strWindow, const std::wstring& strControl);
    std::optional<RECT> GetPos(const std::wstring& strWindow, const std::wstring& strControl);
    std::optional<RECT> GetWindowRect(const std::wstring& strWindow);
    // The name of the window's focused control; empty when none has the focus.
    std::optional<std::wstring> GetFocusedControl(const std::wstring& strWindow);
    // The window's accessible tree in writing (toolkit/AccessibleTree.h); nullopt without a window.
    std::optional<std::wstring> AccessibleTree(const std::wstring& strWindow);

    // Manual clock: moves it on by nMs, firing due timers in time order and letting each settle.
    void AdvanceTime(int nMs);
    // Real clock: lets nMs pass, then waits until idle.
    void RunFor(int nMs);

    // Paints the window and writes its picture (transparent outside its region) to a PNG file,
    // in screen pixels.
    bool Screenshot(const std::wstring& strWindow, const std::string& strPngPath);
    // Reads one pixel (0xAARRGGBB, premultiplied), painting the window first when it changed since
    // the last read; 0 outside or no window.
    // x and y are screen pixels of the window: layout positions (GetPos) times the screen scale.
    std::uint32_t PixelAt(const std::wstring& strWindow, int x, int y);
    // The window's size on the screen, in screen pixels.
    std::optional<SIZE> GetScreenSize(const std::wstring& strWindow);

    void SetClipboardText(const std::wstring& strText);
    // The headless screen and work area (headless only).
    void SetScreen(const RECT& rcMonitor, const RECT& rcWork);

    // For use inside Call: the paint manager of a window, the named control of a window.
    static DuiLib::CPaintManagerUI* ManagerOf(HWND hWnd);
    static DuiLib::CControlUI* ControlOf(HWND hWnd, const std::wstring& strControl);

private:
    void Run(std::function<void()> fnSetup, std::promise<bool> started);
    void Post(std::function<void()> fnTask);
    bool Inject(HWND hWnd, const CInputEvent& ev);
    bool WaitFor(std::future<void>& future);
    bool OnUiThread() const { return std::this_thread::get_id() == m_idUi; }

    COptions m_options;
    std::thread m_thUi;
    std::thread::id m_idUi;
    std::atomic<bool> m_bStopping{false};
    std::atomic<bool> m_bUiDone{true};
    std::atomic<int> m_nQuits{0};
    std::atomic<int> m_nExitCode{0};
    std::atomic<bool> m_bTimedOut{false};
    const CNativeWindow* m_pLastPainted = nullptr;  // UI thread: the window PixelAt painted last
};

template <class F>
auto CTestDriver::Call(F fn) -> decltype(fn()) {
    using R = decltype(fn());
    if (OnUiThread()) return fn();
    auto result = std::make_shared<std::optional<std::conditional_t<std::is_void_v<R>, bool, R>>>();
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> future = done->get_future();
    Post([fn = std::move(fn), result, done]() mutable {
        if constexpr (std::is_void_v<R>) {
            fn();
            *result = true;
        } else {
            *result = fn();
        }
        done->set_value();
    });
    const bool ok = WaitFor(future);
    if constexpr (std::is_void_v<R>) {
        (void)ok;
        return;
    } else {
        if (!ok || !result->has_value()) return R{};
        return std::move(**result);
    }
}

}  // namespace toolkit
