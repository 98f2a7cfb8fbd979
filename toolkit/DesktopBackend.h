#pragma once
// The backend of real windows on this platform's desktop; one implementation per platform, in
// the backend's folder (sdl/ or win32/). The toolkit's core chooses its backend only through
// this function and never names a backend folder (the layer check holds it to that).
#include <memory>

#include "toolkit/Backend.h"

// pszDriver: the display system to use where the platform has several (SDL's video drivers
// "x11", "wayland", "dummy"); null for the platform's own choice. Windows has one desktop and
// takes null only. Null when no display can be opened or the driver is unknown. UI thread.
std::unique_ptr<IBackend> CreateDesktopBackend(const char* pszDriver = nullptr);
