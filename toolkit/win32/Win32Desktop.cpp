// The process's Win32 desktop for the toolkit: DPI awareness, the popups' window class, the
// message pump and the wait with its wake-up event, monitors, the pointer and the clipboard.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "toolkit/win32/LayeredPopup.h"
#include "toolkit/win32/Win32Shim.h"

namespace toolkit::win32 {

namespace {

// Per-monitor (version 2 first) where this Windows knows it; older ones take what they have.
// Fails harmlessly when the manifest already chose.
void BecomeDpiAware() {
    // Each setter is looked up at run time, so a Windows version that lacks one simply skips to
    // the next.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using SetContext = BOOL(WINAPI*)(HANDLE);
    auto setContext = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    if (setContext != nullptr) {
        // The second call, for plain per-monitor awareness, runs only when version 2 is refused.
        if (setContext(reinterpret_cast<HANDLE>(-4)) || setContext(reinterpret_cast<HANDLE>(-3))) return;
        // Access denied means the awareness was already fixed, by a manifest or an earlier call,
        // and cannot change.
        if (GetLastError() == ERROR_ACCESS_DENIED) return;  // already set
    }
    // The shcore.dll setter runs only when the user32 context call is missing or failed for
    // another reason, and SetProcessDPIAware runs only when this step also did not settle it.
    if (HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        using SetAwareness = HRESULT(WINAPI*)(int);
        auto setAwareness = reinterpret_cast<SetAwareness>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
        constexpr int kPerMonitor = 2;
        if (setAwareness != nullptr) {
            const HRESULT hr = setAwareness(kPerMonitor);
            if (SUCCEEDED(hr) || hr == E_ACCESSDENIED) return;
        }
    }
    using SetAware = BOOL(WINAPI*)();
    auto setAware =
        reinterpret_cast<SetAware>(reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")));
    if (setAware != nullptr) setAware();
}

// An existing registration also counts as success, so a second StartDesktop in one process still
// works.
bool RegisterPopupClass() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &CLayeredPopup::WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = CLayeredPopup::ClassName();
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

Box ToBox(const RECT& rc) {
    return Box{rc.left, rc.top, rc.right, rc.bottom};
}

class CDesktop : public IDesktop {
public:
    CDesktop(HANDLE wakeEvent, HWND clipboardWindow)
        : m_hWake(wakeEvent), m_hClipboardWindow(clipboardWindow) {}
    ~CDesktop() override {
        if (m_hClipboardWindow != nullptr) DestroyWindow(m_hClipboardWindow);
        CloseHandle(m_hWake);
    }

    // Width and height are at least 1, so an empty or inverted box still gives a window; e.g. a
    // box 0 pixels wide is created 1 pixel wide. Every popup appends to this desktop's
    // m_vecEvents.
    std::unique_ptr<IPopup> CreatePopup(const std::wstring& title, const Box& box) override {
        // WS_MINIMIZEBOX and WS_SYSMENU draw nothing on a popup but let the taskbar minimise and
        // restore it.
        HWND hwnd = CreateWindowExW(WS_EX_LAYERED, CLayeredPopup::ClassName(), title.c_str(),
                                    WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU, box.left, box.top,
                                    std::max(1, box.right - box.left), std::max(1, box.bottom - box.top),
                                    nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (hwnd == nullptr) return nullptr;
        return std::make_unique<CLayeredPopup>(hwnd, box, m_vecEvents);
    }

    void Pump(std::vector<Event>& out) override {
        MSG msg;
        // Dispatching runs CLayeredPopup::WindowProc, which appends to m_vecEvents through
        // TranslateInput; those events are moved out below.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);  // WM_CHAR from the keys
            DispatchMessageW(&msg);
        }
        // Also what arrived through sent messages while the toolkit called Win32.
        out.insert(out.end(), std::make_move_iterator(m_vecEvents.begin()),
                   std::make_move_iterator(m_vecEvents.end()));
        m_vecEvents.clear();
    }

    void Wait(int timeoutMs) override {
        // Events already collected, for instance from messages sent while the toolkit called
        // Win32, are handled without waiting.
        if (!m_vecEvents.empty()) return;
        // Any negative timeout waits without limit; e.g. -1 gives INFINITE.
        const DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
        // MWMO_INPUTAVAILABLE also returns for input that is already queued but was seen, and not
        // removed, by an earlier peek.
        MsgWaitForMultipleObjectsEx(1, &m_hWake, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }

    void Wake() override { SetEvent(m_hWake); }

    void Screen(void* window, Box& monitor, Box& work) override {
        // With no window, the primary monitor is the one holding the point 0, 0.
        HMONITOR handle = window != nullptr
                              ? MonitorFromWindow(static_cast<HWND>(window), MONITOR_DEFAULTTONEAREST)
                              : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        MONITORINFO info = {};
        info.cbSize = sizeof(info);
        // Without monitor information both boxes fall back to the primary screen's size at the
        // origin.
        if (handle == nullptr || !GetMonitorInfoW(handle, &info)) {
            monitor = Box{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            work = monitor;
            return;
        }
        monitor = ToBox(info.rcMonitor);
        work = ToBox(info.rcWork);
    }

    bool MousePosition(int& x, int& y) override {
        POINT pt{};
        if (!GetCursorPos(&pt)) return false;
        x = pt.x;
        y = pt.y;
        return true;
    }

    int MonitorDpi() override {
        // Always the primary monitor: shcore's effective DPI where that function exists and
        // answers, else the screen DC's horizontal DPI, else 0.
        HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        if (HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
            using GetDpi = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
            auto getDpi =
                reinterpret_cast<GetDpi>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
            UINT dpiX = 0;
            UINT dpiY = 0;
            constexpr int kEffectiveDpi = 0;
            if (getDpi != nullptr && SUCCEEDED(getDpi(primary, kEffectiveDpi, &dpiX, &dpiY)) && dpiX > 0)
                return static_cast<int>(dpiX);
        }
        HDC screen = GetDC(nullptr);
        const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
        if (screen != nullptr) ReleaseDC(nullptr, screen);
        return dpi;
    }

    std::wstring ClipboardText() override {
        std::wstring text;
        if (!OpenClipboardSoon()) return text;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
                // The search for the terminator stops at the block's end, so text without a null
                // is never read past its block.
                const std::size_t limit = GlobalSize(data) / sizeof(wchar_t);
                text.assign(units, std::find(units, units + limit, L'\0'));
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        return text;
    }

    void SetClipboardText(const std::wstring& text) override {
        // Includes the terminator: "hi" needs 3 units, 6 bytes.
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
        if (data == nullptr) return;
        void* target = GlobalLock(data);
        std::memcpy(target, text.c_str(), bytes);
        GlobalUnlock(data);
        // The memory stays ours until SetClipboardData accepts it, so each failure path frees it.
        if (!OpenClipboardSoon()) {
            GlobalFree(data);
            return;
        }
        EmptyClipboard();
        if (SetClipboardData(CF_UNICODETEXT, data) == nullptr) GlobalFree(data);  // else the system owns it
        CloseClipboard();
    }

private:
    // Another program may hold the clipboard for a moment.
    bool OpenClipboardSoon() {
        // Ten attempts 10 ms apart, about 100 ms in all before giving up.
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (OpenClipboard(m_hClipboardWindow)) return true;
            Sleep(10);
        }
        return false;
    }

    HANDLE m_hWake;
    // The clipboard needs an owner window for SetClipboardData; a message-only one.
    HWND m_hClipboardWindow;
    std::vector<Event> m_vecEvents;  // from the window procedures, until the next Pump
};

}  // namespace

std::unique_ptr<IDesktop> StartDesktop() {
    // DPI awareness is set first, before any window of the process exists.
    BecomeDpiAware();
    if (!RegisterPopupClass()) return nullptr;
    // Auto-reset and unsignalled at first: each SetEvent releases one wait and then resets.
    HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (wake == nullptr) return nullptr;
    // HWND_MESSAGE makes a message-only window that is never shown; when it cannot be made the
    // desktop still starts, and OpenClipboard gets a null owner.
    HWND clipboard = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
    return std::make_unique<CDesktop>(wake, clipboard);
}

}  // namespace toolkit::win32
