// The backend on Win32: layered popup windows, their messages as the toolkit's input, the wait
// on the thread's message queue and a wake-up event. This side sees the toolkit only; Win32 is
// behind Win32Shim.h.
//
// Dragging by the caption area stays the toolkit's own, as on the other backends: Win32's
// native move runs a modal loop of its own inside the message dispatch, during which the
// toolkit's timers, transitions and queued tasks would stop.
#include <map>

#include "toolkit/DesktopBackend.h"
#include "toolkit/UiScale.h"
#include "toolkit/win32/Win32Shim.h"

namespace {

using toolkit::win32::Box;
using toolkit::win32::Event;

Box ToBox(const RECT& rc) {
    return Box{static_cast<int>(rc.left), static_cast<int>(rc.top), static_cast<int>(rc.right),
               static_cast<int>(rc.bottom)};
}

RECT ToRect(const Box& box) {
    return RECT{box.left, box.top, box.right, box.bottom};
}

// The keys the toolkit knows (the same codes as Win32's); others are not passed on.
int ToVirtualKey(int key) {
    // Letters and digits pass through, since their virtual-key codes equal their uppercase ASCII
    // codes; anything not listed maps to 0, and Translate drops that key event.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return key;
    switch (key) {
        case VK_BACK:
        case VK_TAB:
        case VK_RETURN:
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_ESCAPE:
        case VK_SPACE:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_INSERT:
        case VK_DELETE:
        case VK_F4:
            return key;
        default:
            return 0;
    }
}

// Converts bit by bit; e.g. Shift plus Alt (1 | 4 = 5) sets CInputEvent::kShift and
// CInputEvent::kAlt.
int ToMods(int mods) {
    int result = 0;
    if (mods & Event::kShift) result |= CInputEvent::kShift;
    if (mods & Event::kCtrl) result |= CInputEvent::kCtrl;
    if (mods & Event::kAlt) result |= CInputEvent::kAlt;
    return result;
}

class CWin32Backend;

// Pairs a toolkit window with the popup that shows it, and forwards each call to the popup. Its
// constructor and destructor keep the backend's map from the popup's handle to the toolkit's HWND
// in step with the popup's life.
class CWin32Window : public IBackendWindow {
public:
    CWin32Window(CWin32Backend& backend, HWND hWnd, std::unique_ptr<toolkit::win32::IPopup> popup);
    ~CWin32Window() override;

    void SetTitle(const std::wstring& strTitle) override { m_pPopup->SetTitle(strTitle); }
    void SetGeometry(const RECT& rcScreen) override { m_pPopup->SetBounds(ToBox(rcScreen)); }
    void Show(bool bShow, bool bActivate) override { m_pPopup->Show(bShow, bActivate); }
    void Minimize() override { m_pPopup->Minimize(); }
    void Restore() override { m_pPopup->Restore(); }
    // The picture's alpha is the shape (the toolkit masks the back buffer to it before it is
    // presented), and fully transparent pixels take no clicks: nothing to set here.
    void SetShape(const CGdiRegion*, int, int) override {}
    void Present(CGdiBitmap& backBuffer) override {
        backBuffer.Flush();
        m_pPopup->Present(backBuffer.Pixels(), backBuffer.Width(), backBuffer.Height());
    }
    void SetIcon(const std::string& strPngPath) override { m_pPopup->SetIconFromPng(strPngPath); }
    // An owner that is null or is not a CWin32Window clears the owner.
    void SetOwner(IBackendWindow* pOwner) override {
        auto* owner = dynamic_cast<CWin32Window*>(pOwner);
        m_pPopup->SetOwner(owner == nullptr ? nullptr : owner->m_pPopup.get());
    }
    void* PlatformHandle() override { return m_pPopup->Handle(); }

private:
    CWin32Backend& m_backend;
    std::unique_ptr<toolkit::win32::IPopup> m_pPopup;
};

// Wraps the Win32 desktop behind the toolkit's backend interface. PumpEvents drains the desktop's
// events and translates each into a CInputEvent, and m_mapWindows names the toolkit window each
// event belongs to.
class CWin32Backend : public IBackend {
public:
    explicit CWin32Backend(std::unique_ptr<toolkit::win32::IDesktop> desktop)
        : m_pDesktop(std::move(desktop)) {}

    const char* Name() const override { return "win32"; }

    std::unique_ptr<IBackendWindow> CreateNativeWindow(HWND hWnd, const std::wstring& strTitle,
                                                       const RECT& rcScreen) override {
        auto popup = m_pDesktop->CreatePopup(strTitle, ToBox(rcScreen));
        if (!popup) return nullptr;
        return std::make_unique<CWin32Window>(*this, hWnd, std::move(popup));
    }

    void PumpEvents(std::vector<CInputEvent>& vecOut) override {
        // The buffer is reused across pumps and cleared first, so no event is translated twice.
        m_vecEvents.clear();
        m_pDesktop->Pump(m_vecEvents);
        for (const Event& e : m_vecEvents) Translate(e, vecOut);
    }

    void WaitForEvents(int nTimeoutMs) override { m_pDesktop->Wait(nTimeoutMs); }
    void Wake() override { m_pDesktop->Wake(); }

    void GetScreen(HWND hWnd, RECT& rcMonitor, RECT& rcWork) override {
        void* window = nullptr;
        // Searches the map by value for the popup that shows this toolkit window; when none is
        // found the handle stays null and Screen reports the primary monitor.
        for (const auto& [native, toolkitWindow] : m_mapWindows) {
            if (toolkitWindow == hWnd) window = native;
        }
        Box monitor;
        Box work;
        m_pDesktop->Screen(window, monitor, work);
        rcMonitor = ToRect(monitor);
        rcWork = ToRect(work);
    }

    bool GetMousePosition(POINT& pt) override {
        int x = 0;
        int y = 0;
        if (!m_pDesktop->MousePosition(x, y)) return false;
        pt = POINT{x, y};
        return true;
    }

    // The scale follows the primary monitor's DPI, which MonitorDpi reports as 0 when it cannot be
    // read.
    double DesktopScale() override { return toolkit::ScaleFromDpi(m_pDesktop->MonitorDpi()); }
    std::wstring GetClipboardText() override { return m_pDesktop->ClipboardText(); }
    void SetClipboardText(const std::wstring& strText) override { m_pDesktop->SetClipboardText(strText); }

    // Called only from CWin32Window's constructor and destructor, so a handle is mapped exactly as
    // long as its window object lives.
    void Register(void* native, HWND hWnd) { m_mapWindows[native] = hWnd; }
    void Unregister(void* native) { m_mapWindows.erase(native); }

private:
    void Translate(const Event& e, std::vector<CInputEvent>& vecOut) {
        auto found = m_mapWindows.find(e.window);
        if (found == m_mapWindows.end()) return;  // a window already gone
        CInputEvent ev;
        ev.hwnd = found->second;
        // Both points are copied for every kind; only the cases below that set bHasScreen mark the
        // screen point as meaningful.
        ev.ptClient = POINT{e.x, e.y};
        ev.ptScreen = POINT{e.screenX, e.screenY};
        ev.nMods = ToMods(e.mods);
        switch (e.kind) {
            case Event::Kind::MouseMove:
                ev.kind = CInputEvent::EKind::MouseMove;
                ev.bHasScreen = true;
                break;
            case Event::Kind::MouseDown:
                ev.kind = CInputEvent::EKind::MouseDown;
                ev.bHasScreen = true;
                break;
            case Event::Kind::MouseUp:
                ev.kind = CInputEvent::EKind::MouseUp;
                ev.bHasScreen = true;
                break;
            case Event::Kind::MouseWheel:
                ev.kind = CInputEvent::EKind::MouseWheel;
                ev.bHasScreen = true;
                ev.nWheel = e.wheel;
                break;
            case Event::Kind::MouseLeave:
                ev.kind = CInputEvent::EKind::MouseLeave;
                break;
            case Event::Kind::KeyDown:
            case Event::Kind::KeyUp:
                ev.kind =
                    e.kind == Event::Kind::KeyDown ? CInputEvent::EKind::KeyDown : CInputEvent::EKind::KeyUp;
                ev.nKey = ToVirtualKey(e.key);
                // A key that ToVirtualKey does not know returns before anything is appended.
                if (ev.nKey == 0) return;
                break;
            case Event::Kind::Text:
                ev.kind = CInputEvent::EKind::Text;
                ev.strText = e.text;
                break;
            case Event::Kind::Close:
                ev.kind = CInputEvent::EKind::CloseRequest;
                break;
            case Event::Kind::Moved:
                ev.kind = CInputEvent::EKind::Moved;
                // For Moved, x and y carry the window's new top-left corner on the screen, so they
                // replace the screen point.
                ev.ptScreen = POINT{e.x, e.y};
                ev.bHasScreen = true;
                break;
            case Event::Kind::FocusLost:
                ev.kind = CInputEvent::EKind::FocusLost;
                break;
            case Event::Kind::FocusGained:
                ev.kind = CInputEvent::EKind::FocusGained;
                break;
            case Event::Kind::Restored:
                ev.kind = CInputEvent::EKind::Restored;
                break;
        }
        vecOut.push_back(ev);
    }

    std::unique_ptr<toolkit::win32::IDesktop> m_pDesktop;
    std::map<void*, HWND> m_mapWindows;  // Win32's handle to the toolkit's
    std::vector<Event> m_vecEvents;
};

CWin32Window::CWin32Window(CWin32Backend& backend, HWND hWnd, std::unique_ptr<toolkit::win32::IPopup> popup)
    : m_backend(backend), m_pPopup(std::move(popup)) {
    m_backend.Register(m_pPopup->Handle(), hWnd);
}

CWin32Window::~CWin32Window() {
    m_backend.Unregister(m_pPopup->Handle());
}

}  // namespace

// Null when a driver is named or when the desktop cannot start, e.g. when the popup class cannot
// be registered or the wake event cannot be made.
std::unique_ptr<IBackend> CreateDesktopBackend(const char* pszDriver) {
    if (pszDriver != nullptr) return nullptr;  // one desktop: no drivers to choose from
    auto desktop = toolkit::win32::StartDesktop();
    if (!desktop) return nullptr;
    return std::make_unique<CWin32Backend>(std::move(desktop));
}
