/*
 * Implements the desktop backend on SDL2, with X11 calls for owner hints and the desktop scale.
 * CSdlBackend::Create starts SDL's events and one video driver and reserves a private wake event.
 * CreateNativeWindow makes hidden borderless windows, shaped when SDL allows, each wrapped in a
 * CSdlWindow that registers its SDL id and HWND with the backend and unregisters when destroyed.
 * PumpEvents drains SDL's queue through Translate into CInputEvents addressed by HWND, then polls
 * the global pointer while the left button is held. m_hPressed and m_ptLastPointer carry that
 * press across calls, and WaitForEvents caps its wait during a press so that the polling keeps
 * going.
 */
#include "toolkit/sdl/SdlBackend.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "toolkit/PngFile.h"
#include "toolkit/UiScale.h"
#include "toolkit/Utf8.h"
#include "toolkit/WindowShape.h"

// Xlib defines macros (None, Bool, Status, ...) that clash with other headers: last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Owns SDL's event and video subsystems for its lifetime. Two maps, SDL window id to HWND and HWND
// to SDL window, are filled and emptied together by Register and Unregister.
class CSdlBackend : public IBackend {
public:
    // Null when the events subsystem fails or no video driver tried starts.
    static std::unique_ptr<IBackend> Create(const char* pszVideoDriver);
    ~CSdlBackend() override;

    const char* Name() const override { return m_strName.c_str(); }
    std::unique_ptr<IBackendWindow> CreateNativeWindow(HWND hWnd, const std::wstring& strTitle,
                                                       const RECT& rcScreen) override;
    void PumpEvents(std::vector<CInputEvent>& vecOut) override;
    void WaitForEvents(int nTimeoutMs) override;
    void Wake() override;
    void GetScreen(HWND hWnd, RECT& rcMonitor, RECT& rcWork) override;
    bool GetMousePosition(POINT& pt) override;
    double DesktopScale() override;
    std::wstring GetClipboardText() override;
    void SetClipboardText(const std::wstring& strText) override;

    // Called by the native windows (UI thread).
    void Register(Uint32 nWindowId, HWND hWnd, SDL_Window* pWindow);
    // Removes both map entries and ends a press held on that window; unknown ids are ignored.
    void Unregister(Uint32 nWindowId);

private:
    CSdlBackend() = default;
    void Translate(const SDL_Event& e, std::vector<CInputEvent>& vecOut);
    void PollPressedPointer(std::vector<CInputEvent>& vecOut);

    // "sdl-" plus the driver that started, for example "sdl-x11"; DesktopScale compares against
    // it.
    std::string m_strName;
    // User event type reserved in Create; Wake pushes it and Translate discards it.
    Uint32 m_nWakeEvent = 0;
    std::map<Uint32, HWND> m_mapWindows;
    std::map<HWND, SDL_Window*> m_mapSdlWindows;
    // While the left button is held the pointer is followed by polling: SDL drops motion whose
    // position relative to the window repeats, which is exactly what a dragged window produces.
    HWND m_hPressed = nullptr;
    // Last global pointer position reported for the current press, seeded at button down so that a
    // poll reports only real moves.
    POINT m_ptLastPointer;
};

namespace {

// Letters map to 'A'..'Z' and digits to '0'..'9' by offset, so SDLK_c gives 'A'+2, which is 'C'.
// Keys not listed give 0, which Translate drops.
int ToVirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    switch (key) {
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_PAGEUP:
            return VK_PRIOR;
        case SDLK_PAGEDOWN:
            return VK_NEXT;
        case SDLK_END:
            return VK_END;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_INSERT:
            return VK_INSERT;
        case SDLK_DELETE:
            return VK_DELETE;
        case SDLK_F4:
            return VK_F4;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT:
            return VK_MENU;
        default:
            return 0;
    }
}

// KMOD_SHIFT, KMOD_CTRL and KMOD_ALT cover both left and right keys, so either side sets the flag.
int ToMods(Uint16 mod) {
    int mods = 0;
    if (mod & KMOD_SHIFT) mods |= CInputEvent::kShift;
    if (mod & KMOD_CTRL) mods |= CInputEvent::kCtrl;
    if (mod & KMOD_ALT) mods |= CInputEvent::kAlt;
    return mods;
}

// SDL's x, y, w, h become RECT edges; for example {10,20,300,200} gives {10,20,310,220}.
RECT ToRect(const SDL_Rect& r) {
    return RECT{r.x, r.y, r.x + r.w, r.y + r.h};
}

// Owns one SDL_Window. On destruction it unregisters first, so backend lookups stop finding the
// window before SDL destroys it.
class CSdlWindow : public IBackendWindow {
public:
    CSdlWindow(CSdlBackend& backend, HWND hWnd, SDL_Window* pWindow, bool bShaped)
        : m_backend(backend), m_pWindow(pWindow), m_bShaped(bShaped) {
        // The id is kept so that the destructor unregisters with the same value.
        m_nId = SDL_GetWindowID(pWindow);
        backend.Register(m_nId, hWnd, pWindow);
    }
    ~CSdlWindow() override {
        m_backend.Unregister(m_nId);
        SDL_DestroyWindow(m_pWindow);
    }

    void SetTitle(const std::wstring& strTitle) override {
        SDL_SetWindowTitle(m_pWindow, toolkit::ToUtf8(strTitle).c_str());
    }
    // Stores the rectangle that Show and SetShape move back to. It resizes only when the size
    // differs and clamps to at least 1 pixel, so an empty rect gives a 1 by 1 window.
    void SetGeometry(const RECT& rc) override {
        m_rc = rc;
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(m_pWindow, &w, &h);
        if (w != rc.right - rc.left || h != rc.bottom - rc.top) {
            SDL_SetWindowSize(m_pWindow, std::max(1, static_cast<int>(rc.right - rc.left)),
                              std::max(1, static_cast<int>(rc.bottom - rc.top)));
        }
        SDL_SetWindowPosition(m_pWindow, rc.left, rc.top);
    }
    void Show(bool bShow, bool bActivate) override {
        if (bShow) {
            SDL_ShowWindow(m_pWindow);
            // Moves to the stored rectangle again once mapped, so the window appears at m_rc.
            SDL_SetWindowPosition(m_pWindow, m_rc.left, m_rc.top);
            if (bActivate) SDL_RaiseWindow(m_pWindow);
        } else {
            SDL_HideWindow(m_pWindow);
        }
    }
    void Minimize() override { SDL_MinimizeWindow(m_pWindow); }
    void Restore() override { SDL_RestoreWindow(m_pWindow); }
    void SetShape(const CGdiRegion* pRegion, int cx, int cy) override {
        // Only windows created by SDL_CreateShapedWindow take a shape; zero or negative sizes are
        // ignored.
        if (!m_bShaped || cx <= 0 || cy <= 0) return;
        SDL_Surface* mask = SDL_CreateRGBSurfaceWithFormat(0, cx, cy, 32, SDL_PIXELFORMAT_ARGB8888);
        if (mask == nullptr) return;
        SDL_LockSurface(mask);
        for (int y = 0; y < cy; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(mask->pixels) + y * mask->pitch);
            for (int x = 0; x < cx; ++x)
                row[x] = (pRegion == nullptr || toolkit::ShapeCoverage(*pRegion, cx, cy, x, y) >= 128)
                             ? 0xFFFFFFFFu
                             : 0;
        }
        SDL_UnlockSurface(mask);
        SDL_WindowShapeMode mode;
        // The mask's alpha is only 0xFF or 0, so the 128 cutoff separates them cleanly.
        mode.mode = ShapeModeBinarizeAlpha;
        mode.parameters.binarizationCutoff = 128;
        SDL_SetWindowShape(m_pWindow, mask, &mode);
        SDL_FreeSurface(mask);
        // Setting the first shape lets SDL place the window; keep it where the toolkit wants it.
        SDL_SetWindowPosition(m_pWindow, m_rc.left, m_rc.top);
    }
    // Copies the back buffer into the window surface, clipped to the smaller width and height of
    // the two, then updates the window.
    void Present(CGdiBitmap& backBuffer) override {
        SDL_Surface* surface = SDL_GetWindowSurface(m_pWindow);
        if (surface == nullptr) return;
        // Flushed before reading so that drawing not yet written is in the pixels.
        backBuffer.Flush();
        const int w = std::min(surface->w, backBuffer.Width());
        const int h = std::min(surface->h, backBuffer.Height());
        // A 32-bit surface whose red, green and blue masks match the back buffer's 0x00RRGGBB
        // order takes whole rows by memcpy; any other format maps each pixel through SDL_MapRGB.
        const bool sameLayout = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0x00FF0000 &&
                                surface->format->Gmask == 0x0000FF00 && surface->format->Bmask == 0x000000FF;
        SDL_LockSurface(surface);
        for (int y = 0; y < h; ++y) {
            // Source rows are Width() pixels apart; destination rows are pitch bytes apart.
            const std::uint32_t* src = backBuffer.Pixels() + static_cast<std::size_t>(y) * backBuffer.Width();
            auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
            if (sameLayout) {
                std::memcpy(dst, src, static_cast<std::size_t>(w) * 4);
            } else {
                for (int x = 0; x < w; ++x) {
                    dst[x] = SDL_MapRGB(surface->format, (src[x] >> 16) & 0xFF, (src[x] >> 8) & 0xFF,
                                        src[x] & 0xFF);
                }
            }
        }
        SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(m_pWindow);
    }
    void SetIcon(const std::string& strPngPath) override {
        std::unique_ptr<CGdiBitmap> png = toolkit::LoadPng(strPngPath);
        if (!png) return;
        // The surface wraps png's pixels without copying them; it is freed right after
        // SDL_SetWindowIcon, while png still holds the pixels.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(png->Pixels(), png->Width(), png->Height(), 32,
                                                               png->Stride(), SDL_PIXELFORMAT_ARGB8888);
        if (icon != nullptr) {
            SDL_SetWindowIcon(m_pWindow, icon);
            SDL_FreeSurface(icon);
        }
    }

    void SetOwner(IBackendWindow* pOwner) override {
        // Only another CSdlWindow can be the owner, and only on X11; in any other case nothing is
        // set.
        auto* owner = dynamic_cast<CSdlWindow*>(pOwner);
        if (owner == nullptr) return;
        Display* display = nullptr;
        Window window = 0;
        Window ownerWindow = 0;
        if (!X11Of(m_pWindow, display, window) || !X11Of(owner->m_pWindow, display, ownerWindow)) return;
        // Set before the window is first mapped, when window managers read them.
        XSetTransientForHint(display, window, ownerWindow);
        // Marks the window as a dialog by replacing _NET_WM_WINDOW_TYPE with a one-atom list.
        const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
        const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&dialog), 1);
        // Sends the requests to the X server now rather than with the next batch.
        XFlush(display);
    }

private:
    // The X11 display and window of an SDL window; false on other video drivers.
    static bool X11Of(SDL_Window* pWindow, Display*& display, Window& window) {
        SDL_SysWMinfo info;
        // SDL_GetWindowWMInfo needs the version field filled before it answers.
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(pWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
        display = info.info.x11.display;
        window = info.info.x11.window;
        return true;
    }

    CSdlBackend& m_backend;
    SDL_Window* m_pWindow;
    bool m_bShaped;
    Uint32 m_nId = 0;
    RECT m_rc;
};

}  // namespace

// Public entry point; forwards to the private factory.
std::unique_ptr<IBackend> CreateSdlBackend(const char* pszVideoDriver) {
    return CSdlBackend::Create(pszVideoDriver);
}

std::unique_ptr<IBackend> CSdlBackend::Create(const char* pszVideoDriver) {
    // Hints are set before any video starts so that SDL applies them. Click-through lets a click
    // that focuses a window also arrive as a button press.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return nullptr;
    // With no driver named, x11 is tried before wayland, and the first that starts wins.
    const char* candidates[] = {"x11", "wayland"};
    bool started = false;
    std::string name;
    if (pszVideoDriver != nullptr) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, pszVideoDriver);  // "dummy" offers itself only when named here
        started = SDL_VideoInit(pszVideoDriver) == 0;
        name = pszVideoDriver;
    } else {
        for (const char* driver : candidates) {
            if (SDL_VideoInit(driver) == 0) {
                started = true;
                name = driver;
                break;
            }
        }
    }
    // Shuts down the events subsystem started above, so a failed Create leaves SDL as it found it.
    if (!started) {
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        return nullptr;
    }
    std::unique_ptr<CSdlBackend> backend(new CSdlBackend());
    backend->m_strName = "sdl-" + name;
    // Reserves one user event type for Wake.
    backend->m_nWakeEvent = SDL_RegisterEvents(1);
    // Text input stays on for the backend's lifetime, so typed characters arrive as SDL_TEXTINPUT;
    // the destructor stops it.
    SDL_StartTextInput();
    return backend;
}

// Shuts down in the reverse order of Create.
CSdlBackend::~CSdlBackend() {
    SDL_StopTextInput();
    SDL_VideoQuit();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

std::unique_ptr<IBackendWindow> CSdlBackend::CreateNativeWindow(HWND hWnd, const std::wstring& strTitle,
                                                                const RECT& rc) {
    const std::string title = toolkit::ToUtf8(strTitle);
    const int w = std::max(1, static_cast<int>(rc.right - rc.left));
    const int h = std::max(1, static_cast<int>(rc.bottom - rc.top));
    // Created hidden and undecorated; Show maps the window later.
    const Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    bool shaped = true;
    // Shaped creation is tried first; when it fails a plain window is made, and SetShape then
    // returns at once.
    SDL_Window* window = SDL_CreateShapedWindow(title.c_str(), rc.left, rc.top, w, h, flags);
    if (window == nullptr) {
        shaped = false;
        window = SDL_CreateWindow(title.c_str(), rc.left, rc.top, w, h, flags);
    }
    if (window == nullptr) return nullptr;
    auto native = std::make_unique<CSdlWindow>(*this, hWnd, window, shaped);
    // Must come before SetShape, because SetShape moves the window to the m_rc that SetGeometry
    // stores.
    native->SetGeometry(rc);
    // A null region gives a fully opaque mask, so the shaped window starts as its whole rectangle.
    if (shaped) native->SetShape(nullptr, w, h);
    return native;
}

void CSdlBackend::Register(Uint32 nWindowId, HWND hWnd, SDL_Window* pWindow) {
    // An id or HWND seen again overwrites its earlier entry.
    m_mapWindows[nWindowId] = hWnd;
    m_mapSdlWindows[hWnd] = pWindow;
}

void CSdlBackend::Unregister(Uint32 nWindowId) {
    auto found = m_mapWindows.find(nWindowId);
    if (found == m_mapWindows.end()) return;
    // Ends a press on the window being removed, so polling never reaches it.
    if (m_hPressed == found->second) m_hPressed = nullptr;
    m_mapSdlWindows.erase(found->second);
    m_mapWindows.erase(found);
}

void CSdlBackend::PumpEvents(std::vector<CInputEvent>& vecOut) {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) Translate(e, vecOut);
    PollPressedPointer(vecOut);
}

// Emits a MouseMove for the pressed window from the global pointer, only when the position differs
// from the last one sent. A window that is no longer registered ends the press.
void CSdlBackend::PollPressedPointer(std::vector<CInputEvent>& vecOut) {
    if (m_hPressed == nullptr) return;
    auto found = m_mapSdlWindows.find(m_hPressed);
    if (found == m_mapSdlWindows.end()) {
        m_hPressed = nullptr;
        return;
    }
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    if (x == m_ptLastPointer.x && y == m_ptLastPointer.y) return;
    m_ptLastPointer = POINT{x, y};
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(found->second, &wx, &wy);
    CInputEvent ev;
    ev.kind = CInputEvent::EKind::MouseMove;
    ev.hwnd = m_hPressed;
    // Client point is the screen point minus the window position; a pointer at 500,300 over a
    // window at 450,280 gives 50,20.
    ev.ptClient = POINT{x - wx, y - wy};
    ev.ptScreen = POINT{x, y};
    ev.bHasScreen = true;
    ev.nMods = ToMods(static_cast<Uint16>(SDL_GetModState()));
    vecOut.push_back(ev);
}

void CSdlBackend::Translate(const SDL_Event& e, std::vector<CInputEvent>& vecOut) {
    // Wake events only break the wait; they carry no input.
    if (e.type == m_nWakeEvent) return;
    auto hwndOf = [this](Uint32 id) -> HWND {
        auto found = m_mapWindows.find(id);
        return found == m_mapWindows.end() ? nullptr : found->second;
    };
    CInputEvent ev;
    // Shared fill for mouse events: the client point comes from the event, the screen point and
    // modifiers from SDL's state at translation time. Events for unregistered windows are dropped.
    auto mouse = [&](CInputEvent::EKind kind, Uint32 id, int x, int y) {
        ev.kind = kind;
        ev.hwnd = hwndOf(id);
        ev.ptClient = POINT{x, y};
        int sx = 0;
        int sy = 0;
        SDL_GetGlobalMouseState(&sx, &sy);
        ev.ptScreen = POINT{sx, sy};
        ev.bHasScreen = true;
        ev.nMods = ToMods(static_cast<Uint16>(SDL_GetModState()));
        if (ev.hwnd != nullptr) vecOut.push_back(ev);
    };
    switch (e.type) {
        case SDL_MOUSEMOTION:
            // While a press is held SDL motion is ignored and PollPressedPointer reports moves
            // instead, so no move arrives twice.
            if (m_hPressed == nullptr)
                mouse(CInputEvent::EKind::MouseMove, e.motion.windowID, e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                mouse(CInputEvent::EKind::MouseDown, e.button.windowID, e.button.x, e.button.y);
                // Set after the down event is built, and seeded with the screen point just read,
                // so the first poll reports only a real move; an unregistered window leaves
                // m_hPressed null.
                m_hPressed = hwndOf(e.button.windowID);
                m_ptLastPointer = ev.ptScreen;
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) {
                PollPressedPointer(vecOut);  // the last position before the release
                // The press ends before MouseUp is built, so later motion comes from SDL again.
                m_hPressed = nullptr;
                mouse(CInputEvent::EKind::MouseUp, e.button.windowID, e.button.x, e.button.y);
            }
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0;
            int y = 0;
            // The pointer position is taken from SDL's mouse state, relative to the window that
            // has mouse focus.
            SDL_GetMouseState(&x, &y);
            // A flipped wheel reports y reversed, so it is negated; y=1 flipped gives -1.
            ev.nWheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            mouse(CInputEvent::EKind::MouseWheel, e.wheel.windowID, x, y);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ev.kind = e.type == SDL_KEYDOWN ? CInputEvent::EKind::KeyDown : CInputEvent::EKind::KeyUp;
            ev.hwnd = hwndOf(e.key.windowID);
            ev.nKey = ToVirtualKey(e.key.keysym.sym);
            ev.nMods = ToMods(e.key.keysym.mod);
            // Keys without a virtual-key mapping are dropped; the window is not checked here, so
            // hwnd may be null.
            if (ev.nKey != 0) vecOut.push_back(ev);
            break;
        case SDL_TEXTINPUT:
            ev.kind = CInputEvent::EKind::Text;
            ev.hwnd = hwndOf(e.text.windowID);
            ev.strText = toolkit::FromUtf8(e.text.text);
            ev.nMods = ToMods(static_cast<Uint16>(SDL_GetModState()));
            vecOut.push_back(ev);
            break;
        case SDL_WINDOWEVENT:
            ev.hwnd = hwndOf(e.window.windowID);
            // Window events for unregistered windows are dropped before any kind is chosen.
            if (ev.hwnd == nullptr) break;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    ev.kind = CInputEvent::EKind::CloseRequest;
                    vecOut.push_back(ev);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    ev.kind = CInputEvent::EKind::Exposed;
                    vecOut.push_back(ev);
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    ev.kind = CInputEvent::EKind::MouseLeave;
                    vecOut.push_back(ev);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    ev.kind = CInputEvent::EKind::Restored;
                    vecOut.push_back(ev);
                    break;
                default:
                    // Moves and focus changes come from our own requests, or from a window
                    // manager whose view of the window the toolkit does not follow.
                    break;
            }
            break;
        default:
            break;
    }
}

void CSdlBackend::WaitForEvents(int nTimeoutMs) {
    // During a press the wait is capped at 10 ms, even an endless one (-1), so the pointer is
    // polled at least that often; 50 becomes 10 and 5 stays 5.
    if (m_hPressed != nullptr) nTimeoutMs = nTimeoutMs < 0 ? 10 : std::min(nTimeoutMs, 10);
    if (nTimeoutMs < 0) {
        SDL_WaitEvent(nullptr);
    } else {
        SDL_WaitEventTimeout(nullptr, nTimeoutMs);
    }
}

// Pushes a zeroed event of the private type; SDL_PushEvent may be called from other threads, which
// lets a waiting UI thread return.
void CSdlBackend::Wake() {
    SDL_Event e;
    SDL_zero(e);
    e.type = m_nWakeEvent;
    SDL_PushEvent(&e);
}

void CSdlBackend::GetScreen(HWND hWnd, RECT& rcMonitor, RECT& rcWork) {
    int display = 0;
    auto found = m_mapSdlWindows.find(hWnd);
    // Display 0 is used for an unknown window, or when SDL cannot tell a window's display and
    // returns a negative index.
    if (found != m_mapSdlWindows.end()) display = std::max(0, SDL_GetWindowDisplayIndex(found->second));
    SDL_Rect bounds{0, 0, 1024, 768};
    SDL_GetDisplayBounds(display, &bounds);
    SDL_Rect usable = bounds;
    // The usable area falls back to the full bounds when SDL cannot report it.
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = bounds;
    rcMonitor = ToRect(bounds);
    rcWork = ToRect(usable);
}

bool CSdlBackend::GetMousePosition(POINT& pt) {
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    pt = POINT{x, y};
    // Always reports success, with SDL's global screen position.
    return true;
}

double CSdlBackend::DesktopScale() {
    // The desktop's own choice first: X desktops publish their scale as Xft.dpi, while SDL's
    // display DPI is the monitor's physical density, which users often do not scale to.
    if (m_strName == "sdl-x11") {
        // A separate X connection is opened only to read the resource string, and it is closed
        // before returning.
        if (Display* display = XOpenDisplay(nullptr)) {
            const char* resources = XResourceManagerString(display);
            const double dpi = resources == nullptr ? 0 : toolkit::ParseXftDpi(resources);
            XCloseDisplay(display);
            // Only a positive dpi is used; otherwise SDL's DPI is tried next.
            if (dpi > 0) return toolkit::ScaleFromDpi(dpi);
        }
    }
    float ddpi = 0;
    // SDL's diagonal DPI of display 0 is the fallback; returning 0 means no scale could be found.
    if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) return toolkit::ScaleFromDpi(ddpi);
    return 0;
}

std::wstring CSdlBackend::GetClipboardText() {
    // SDL allocates the returned string, which is freed once it has been converted.
    char* text = SDL_GetClipboardText();
    if (text == nullptr) return std::wstring();
    std::wstring result = toolkit::FromUtf8(text);
    SDL_free(text);
    return result;
}

void CSdlBackend::SetClipboardText(const std::wstring& strText) {
    SDL_SetClipboardText(toolkit::ToUtf8(strText).c_str());
}
