#pragma once
// What a display backend provides: native windows that show a window's back buffer, input
// events, waiting for events with a wake-up from other threads, the screen's geometry, its scale
// and the clipboard. Geometry and input positions are in screen pixels (see UiScale.h). Three
// exist: real windows (sdl/ elsewhere, win32/ on Windows) and headless (memory only). Every operation runs on the UI thread,
// except Wake.
#include <memory>
#include <string>
#include <vector>

#include "toolkit/GdiBitmap.h"
#include "toolkit/GdiRegion.h"
#include "toolkit/InputEvent.h"

class IBackendWindow {
public:
    virtual ~IBackendWindow() = default;
    virtual void SetTitle(const std::wstring& strTitle) = 0;
    // Position and size on the screen.
    virtual void SetGeometry(const RECT& rcScreen) = 0;
    virtual void Show(bool bShow, bool bActivate) = 0;
    virtual void Minimize() = 0;
    virtual void Restore() = 0;
    // The window's shape in its own coordinates; null for the plain rectangle.
    virtual void SetShape(const CGdiRegion* pRegion, int cx, int cy) = 0;
    // Shows the back buffer (the window's whole client area).
    virtual void Present(CGdiBitmap& backBuffer) = 0;
    // The window icon, from a PNG file (UTF-8 path); ignored when it cannot be read.
    virtual void SetIcon(const std::string& strPngPath) = 0;
    // Makes this window a dialog of its owner (before it is first shown): a window manager keeps
    // it above the owner and gives it no taskbar entry of its own.
    virtual void SetOwner(IBackendWindow* pOwner) = 0;
    // The platform's own handle of this window (a Win32 HWND on Windows), for system dialogs
    // that it owns; null when the backend has none to give.
    virtual void* PlatformHandle() { return nullptr; }
};

class IBackend {
public:
    virtual ~IBackend() = default;
    virtual const char* Name() const = 0;
    // A hidden native window; null when the display refuses one (the toolkit window then
    // works on without a picture on screen).
    virtual std::unique_ptr<IBackendWindow> CreateNativeWindow(HWND hWnd, const std::wstring& strTitle,
                                                               const RECT& rcScreen) = 0;
    // Appends the input that arrived since the last call; never blocks.
    virtual void PumpEvents(std::vector<CInputEvent>& vecOut) = 0;
    // Blocks until events may be there, Wake was called, or nTimeoutMs passed (< 0: no limit).
    virtual void WaitForEvents(int nTimeoutMs) = 0;
    // Ends a WaitForEvents in progress, or the next one. Any thread.
    virtual void Wake() = 0;
    // The screen of the window (the primary one when hWnd is null): its rectangle and its work
    // area (without panels).
    virtual void GetScreen(HWND hWnd, RECT& rcMonitor, RECT& rcWork) = 0;
    // Where the mouse is on the screen; false when the backend cannot tell.
    virtual bool GetMousePosition(POINT& pt) = 0;
    // The desktop's scale factor (1 at 96 DPI) as the display reports it; 0 when it cannot tell.
    virtual double DesktopScale() = 0;
    virtual std::wstring GetClipboardText() = 0;
    virtual void SetClipboardText(const std::wstring& strText) = 0;
};
