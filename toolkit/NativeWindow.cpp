/*
 * Keeps every window in a process-wide map from handle number to shared pointer, guarded by a
 * mutex, and implements the window object. Make registers a window and creates its backend window,
 * Start sends the creation messages, and BeginDestroy and EndDestroy first mark the window and
 * then remove it from the map. Geometry is held in layout pixels and converted with ToScreen
 * wherever it reaches the backend window, the region or the bitmaps. Changes of size and of
 * minimised or maximised state send WM_SIZE and WM_MOVE through Send; size changes and showing set
 * the invalid flag that the message queue turns into WM_PAINT.
 */
#include "toolkit/NativeWindow.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "toolkit/PngFile.h"
#include "toolkit/UiScale.h"
#include "toolkit/WindowShape.h"

namespace {

struct CRegistry {
    std::mutex mtx;
    // Handle numbers only grow, so key order is creation order.
    std::map<std::uintptr_t, std::shared_ptr<CNativeWindow>> map;  // ordered: oldest first
    // Numbers start here and grow by 0x10 per window, e.g. 0x10000 for the first and 0x10010 for
    // the second; nothing lowers nNext, so a number is never given out twice.
    std::uintptr_t nNext = 0x10000;
};

CRegistry& Registry() {
    // The pointer is never deleted, so the registry survives static destruction.
    static CRegistry* registry = new CRegistry();  // lives to the end of the process
    return *registry;
}

std::uintptr_t Key(HWND hWnd) {
    return reinterpret_cast<std::uintptr_t>(hWnd);
}

}  // namespace

std::shared_ptr<CNativeWindow> CNativeWindow::Make(IBackend& backend, const std::wstring& strClass,
                                                   UINT nClassStyle, const std::wstring& strTitle,
                                                   DWORD dwStyle, DWORD dwExStyle, const RECT& rc,
                                                   HWND hOwner) {
    if (hOwner != nullptr && !Exists(hOwner)) return nullptr;
    std::shared_ptr<CNativeWindow> window(new CNativeWindow());
    window->m_pBackend = &backend;
    window->m_strClass = strClass;
    window->m_nClassStyle = nClassStyle;
    window->m_strTitle = strTitle;
    window->m_dwStyle = dwStyle & ~WS_VISIBLE;  // visible once shown
    window->m_dwExStyle = dwExStyle;
    window->m_rcWindow = rc;
    window->m_rcRestore = rc;
    window->m_hOwner = hOwner;
    {
        CRegistry& registry = Registry();
        std::lock_guard<std::mutex> lock(registry.mtx);
        // The window is in the map before its backend window is made, so CreateNativeWindow
        // already receives its handle.
        window->m_hWnd = reinterpret_cast<HWND>(registry.nNext);
        registry.nNext += 0x10;
        registry.map.emplace(Key(window->m_hWnd), window);
    }
    // The backend may return null; every later use of m_pNative checks for that.
    window->m_pNative = backend.CreateNativeWindow(window->m_hWnd, strTitle, toolkit::ToScreen(rc));
    if (window->m_pNative && hOwner != nullptr) {
        auto owner = Find(hOwner);
        // The owner link is set only when both windows have a backend window.
        if (owner && owner->m_pNative) window->m_pNative->SetOwner(owner->m_pNative.get());
    }
    return window;
}

std::shared_ptr<CNativeWindow> CNativeWindow::Find(HWND hWnd) {
    if (hWnd == nullptr) return nullptr;
    CRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mtx);
    auto found = registry.map.find(Key(hWnd));
    return found == registry.map.end() ? nullptr : found->second;
}

bool CNativeWindow::Exists(HWND hWnd) {
    return Find(hWnd) != nullptr;
}

// The lock is released on return, so the caller may create or destroy windows while walking the
// list; windows removed meanwhile stay alive while they are held here.
std::vector<std::shared_ptr<CNativeWindow>> CNativeWindow::All() {
    CRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mtx);
    std::vector<std::shared_ptr<CNativeWindow>> all;
    for (auto& entry : registry.map) all.push_back(entry.second);
    return all;
}

bool CNativeWindow::Start(WndProc fnProc) {
    m_fnProc = std::move(fnProc);
    // A handler may destroy the window during any of these messages, so each step checks
    // m_bDestroyed before going on.
    if (Send(WM_CREATE, 0, 0) == -1 || m_bDestroyed) return false;
    SendSize();
    if (m_bDestroyed) return false;
    Send(WM_MOVE, 0, MAKELPARAM(m_rcWindow.left, m_rcWindow.top));
    return !m_bDestroyed;
}

LRESULT CNativeWindow::Send(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // The procedure may drop the last outside reference to the window (for example when
    // destruction erases the map entry); this local reference keeps the object alive until the
    // call returns.
    std::shared_ptr<CNativeWindow> keep = shared_from_this();
    if (!m_fnProc || m_bFinal) return 0;
    return m_fnProc(uMsg, wParam, lParam);
}

bool CNativeWindow::BeginDestroy() {
    if (m_bDestroyed) return false;
    m_bDestroyed = true;
    return true;
}

void CNativeWindow::EndDestroy() {
    std::shared_ptr<CNativeWindow> keep = shared_from_this();
    // WM_NCDESTROY is sent before m_bFinal is set, so the procedure still receives it; the local
    // reference keeps the window alive after the map entry, possibly the last other reference, is
    // erased.
    Send(WM_NCDESTROY, 0, 0);
    m_bFinal = true;
    m_pNative.reset();
    CRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mtx);
    registry.map.erase(Key(m_hWnd));
}

DWORD CNativeWindow::Style() const {
    // The stored style never decides the state bits; they always come from the state flags.
    DWORD style = m_dwStyle & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    if (m_bVisible) style |= WS_VISIBLE;
    if (m_bMinimized) style |= WS_MINIMIZE;
    if (m_bMaximized) style |= WS_MAXIMIZE;
    if (!m_bEnabled) style |= WS_DISABLED;
    return style;
}

void CNativeWindow::SetStyle(DWORD dwStyle) {
    // State bits passed in are dropped; the state changes only through Show and Enable.
    m_dwStyle = dwStyle & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED);
}

void CNativeWindow::SetRect(const RECT& rc, bool bFromDisplay) {
    RECT fixed = rc;
    // A negative size becomes zero, e.g. left 10 with right 4 gives right 10 and a width of 0.
    fixed.right = std::max(fixed.right, fixed.left);
    fixed.bottom = std::max(fixed.bottom, fixed.top);
    const RECT old = m_rcWindow;
    // An unchanged rectangle sends no message and does not touch the backend.
    if (old == fixed) return;
    m_rcWindow = fixed;
    // The restore rectangle follows only normal-state geometry, which Show uses when it restores.
    if (!m_bMaximized && !m_bMinimized) m_rcRestore = fixed;
    // When the display already moved the window, the geometry is not echoed back to it.
    if (!bFromDisplay && m_pNative) m_pNative->SetGeometry(toolkit::ToScreen(fixed));
    // Width and Height read the new rectangle here.
    const bool sized = (old.right - old.left) != Width() || (old.bottom - old.top) != Height();
    const bool moved = old.left != fixed.left || old.top != fixed.top;
    if (sized) {
        ApplyShape();
        Invalidate();
        if (m_fnProc) SendSize();  // also while WM_CREATE is handled, as Windows does
    }
    if (moved && m_fnProc) Send(WM_MOVE, 0, MAKELPARAM(fixed.left, fixed.top));
}

void CNativeWindow::SendSize() {
    const WPARAM kind = m_bMinimized ? SIZE_MINIMIZED : (m_bMaximized ? SIZE_MAXIMIZED : SIZE_RESTORED);
    Send(WM_SIZE, kind, m_bMinimized ? 0 : MAKELPARAM(Width(), Height()));
}

bool CNativeWindow::Show(int nCmdShow) {
    const bool wasVisible = m_bVisible;
    // Hiding a hidden window does nothing and returns false, the same as wasVisible.
    if (nCmdShow == SW_HIDE) {
        if (!m_bVisible) return false;
        m_bVisible = false;
        if (m_pNative) m_pNative->Show(false, false);
        return wasVisible;
    }
    if (!m_bVisible) {
        m_bVisible = true;
        // A newly shown window is marked invalid so that the queue paints it.
        m_bInvalid = true;
        // The other show commands make the window visible without activating it.
        const bool activate = nCmdShow == SW_SHOWNORMAL || nCmdShow == SW_SHOW ||
                              nCmdShow == SW_SHOWMAXIMIZED || nCmdShow == SW_RESTORE;
        if (m_pNative) m_pNative->Show(true, activate);
    }
    // Minimising also shows a hidden window first, and sends WM_SIZE only on the change.
    if (nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED) {
        if (!m_bMinimized) {
            m_bMinimized = true;
            if (m_pNative) m_pNative->Minimize();
            SendSize();
        }
        return wasVisible;
    }
    if (nCmdShow == SW_MAXIMIZE && !m_bMaximized) {
        if (m_bMinimized) {
            m_bMinimized = false;
            if (m_pNative) m_pNative->Restore();
        }
        RECT monitor;
        RECT work;
        m_pBackend->GetScreen(m_hWnd, monitor, work);
        monitor = toolkit::ToLayout(monitor);
        MINMAXINFO info;
        // The procedure may change the defaults in WM_GETMINMAXINFO. For example, with a monitor
        // of 0,0,1920,1080 and position -8,-8 with size 1936×1096, the target becomes
        // -8,-8,1928,1088.
        info.ptMaxSize = POINT{monitor.right - monitor.left, monitor.bottom - monitor.top};
        info.ptMaxPosition = POINT{0, 0};
        info.ptMaxTrackSize = info.ptMaxSize;
        Send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        // The restore rectangle is saved before the window is marked maximised; SetRect then
        // leaves it alone.
        m_rcRestore = m_rcWindow;
        m_bMaximized = true;
        const RECT target{monitor.left + info.ptMaxPosition.x, monitor.top + info.ptMaxPosition.y,
                          monitor.left + info.ptMaxPosition.x + info.ptMaxSize.x,
                          monitor.top + info.ptMaxPosition.y + info.ptMaxSize.y};
        // SetRect would return early for an unchanged rectangle, so WM_SIZE is sent directly to
        // report SIZE_MAXIMIZED.
        if (target == m_rcWindow) {
            SendSize();
        } else {
            SetRect(target);
        }
    } else if (nCmdShow == SW_RESTORE || nCmdShow == SW_SHOWNORMAL) {
        // Restoring from minimised goes back to the earlier state, so a maximised window stays
        // maximised.
        if (m_bMinimized) {
            m_bMinimized = false;
            if (m_pNative) m_pNative->Restore();
            m_bInvalid = true;
            SendSize();
        } else if (m_bMaximized) {
            m_bMaximized = false;
            const RECT restore = m_rcRestore;
            // An unchanged rectangle gets an explicit WM_SIZE, because SetRect would send nothing.
            if (restore == m_rcWindow) {
                SendSize();
            } else {
                SetRect(restore);
            }
        }
    }
    return wasVisible;
}

bool CNativeWindow::Enable(bool bEnable) {
    // Only the flag changes; no message is sent.
    const bool wasDisabled = !m_bEnabled;
    m_bEnabled = bEnable;
    return wasDisabled;
}

void CNativeWindow::SetRegion(const CGdiRegion* pRegion) {
    if (pRegion == nullptr) {
        m_region.reset();
    } else {
        // The region is copied from the bounds and ellipse sizes, so the caller keeps its own
        // object.
        m_region.emplace(pRegion->Bounds(), pRegion->EllipseWidth(), pRegion->EllipseHeight());
    }
    ApplyShape();
    Invalidate();
}

std::unique_ptr<CGdiRegion> CNativeWindow::ScreenRegion() const {
    if (!m_region) return nullptr;
    return std::make_unique<CGdiRegion>(toolkit::ToScreen(m_region->Bounds()),
                                        toolkit::ToScreen(m_region->EllipseWidth()),
                                        toolkit::ToScreen(m_region->EllipseHeight()));
}

void CNativeWindow::ApplyShape() {
    if (!m_pNative) return;
    const std::unique_ptr<CGdiRegion> region = ScreenRegion();
    m_pNative->SetShape(region.get(), toolkit::ToScreen(Width()), toolkit::ToScreen(Height()));
}

void CNativeWindow::SetTitle(const std::wstring& strTitle) {
    m_strTitle = strTitle;
    if (m_pNative) m_pNative->SetTitle(strTitle);
}

void CNativeWindow::SetIcon(const std::string& strPngPath) {
    if (m_pNative) m_pNative->SetIcon(strPngPath);
}

void CNativeWindow::PaintNow() {
    if (!m_bVisible || m_bMinimized || m_bDestroyed) return;
    m_bInvalid = false;
    Send(WM_PAINT, 0, 0);
}

CGdiBitmap& CNativeWindow::BackBuffer() {
    // The buffer is at least 1×1 even for a zero-sized window; it is recreated, losing its pixels,
    // whenever the screen size changes.
    const int width = std::max(toolkit::ToScreen(Width()), 1);
    const int height = std::max(toolkit::ToScreen(Height()), 1);
    if (!m_pBackBuffer || m_pBackBuffer->Width() != width || m_pBackBuffer->Height() != height) {
        m_pBackBuffer = std::make_unique<CGdiBitmap>(width, height);
    }
    return *m_pBackBuffer;
}

void CNativeWindow::Present() {
    // Nothing is shown while the window is hidden or minimised.
    if (m_pNative && m_bVisible && !m_bMinimized) m_pNative->Present(Shaped());
}

CGdiBitmap& CNativeWindow::Shaped() {
    CGdiBitmap& buffer = BackBuffer();
    const std::unique_ptr<CGdiRegion> region = ScreenRegion();
    if (!region) return buffer;
    // The back buffer keeps everything painted; what is shown takes the window's smooth outline.
    if (!m_pShaped || m_pShaped->Width() != buffer.Width() || m_pShaped->Height() != buffer.Height())
        m_pShaped = std::make_unique<CGdiBitmap>(buffer.Width(), buffer.Height());
    buffer.Flush();
    m_pShaped->Flush();
    // Copies width × height pixels, e.g. 20000 for a 200×100 buffer; the shaped bitmap was just
    // sized to match.
    std::copy(buffer.Pixels(), buffer.Pixels() + static_cast<std::size_t>(buffer.Width()) * buffer.Height(),
              m_pShaped->Pixels());
    // The outline is applied only to the copy, so the back buffer keeps every pixel painted.
    toolkit::MaskToShape(*m_pShaped, *region);
    return *m_pShaped;
}

bool CNativeWindow::WritePng(const std::string& strPath) {
    CGdiBitmap& shown = Shaped();
    shown.Flush();
    return toolkit::SavePng(shown, strPath);
}
