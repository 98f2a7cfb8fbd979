#pragma once
// Choosing where windows appear, before the first window is made. Without a choice, the first
// window picks the desktop's real windows when a display opens, else the headless backend.
// UI thread only.
#include <string>

#include "toolkit/WinDef.h"

namespace toolkit {

// Real windows on the user's desktop (CreateDesktopBackend): Win32 windows on Windows; elsewhere
// SDL's, on the named video driver ("x11", "wayland", "dummy"), or with null x11 then wayland.
// False (nothing changed) when none can be made, the driver is unknown, or windows exist.
bool UseDesktopDisplay(const char* pszDriver = nullptr);
// Windows in memory only: no display needed; input comes from the test driver. False when
// windows exist.
bool UseHeadlessDisplay();
// Destroys every remaining window, drops queued messages and timers, and closes the backend.
void CloseDisplay();
// The platform's own handle of a window (a Win32 HWND on Windows), to own a system dialog; null
// when the window has none (the headless and SDL backends).
void* PlatformWindowHandle(HWND hWnd);
// "headless", "sdl-x11", "sdl-dummy", ...; empty before the first choice.
std::string DisplayName();

}  // namespace toolkit
