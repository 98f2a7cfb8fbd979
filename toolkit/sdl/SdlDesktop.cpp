// Off Windows the desktop's windows are SDL's, on x11 and then wayland.
#include "toolkit/DesktopBackend.h"
#include "toolkit/sdl/SdlBackend.h"

std::unique_ptr<IBackend> CreateDesktopBackend(const char* pszDriver) {
    return CreateSdlBackend(pszDriver);
}
