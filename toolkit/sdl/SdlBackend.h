#pragma once
// The backend on SDL2: borderless native windows (shaped ones where the display supports them,
// for rounded corners), the back buffer copied to the window surface, SDL's event queue for
// input, and a private SDL event to wake the UI thread from other threads.
// Notes from measuring on X11: SDL_HINT_FRAMEBUFFER_ACCELERATION must be "0" before the video
// starts (otherwise SDL re-creates the X window on first use of its surface, which drops the
// window shape and draws several times slower); without a window manager nothing else moves or
// focuses windows, so dragging and activation are done by the toolkit itself. While the button
// is held the pointer is polled (every 10 ms), since SDL reports no motion while a dragged
// window keeps its place under the pointer.
#include <memory>

#include "toolkit/Backend.h"

// Starts SDL's video with the named driver ("x11", "wayland", "dummy", ...), or, with null,
// with x11 and then wayland. Null when none starts.
std::unique_ptr<IBackend> CreateSdlBackend(const char* pszVideoDriver);
