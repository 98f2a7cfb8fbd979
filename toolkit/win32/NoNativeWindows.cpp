// Windows has no window backend of ours yet: asking for real windows gives none, so the first
// window falls back to the headless backend (tests and tools run; nothing shows on screen).
#include "toolkit/DesktopBackend.h"
#include "toolkit/sdl/SdlBackend.h"

std::unique_ptr<IBackend> CreateDesktopBackend() {
    return nullptr;
}

std::unique_ptr<IBackend> CreateSdlBackend(const char*) {
    return nullptr;
}
