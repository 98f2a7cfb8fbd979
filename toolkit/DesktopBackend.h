#pragma once
// The backend of real windows on this platform's desktop; one implementation per platform.
#include <memory>

#include "toolkit/Backend.h"

// Null when no display can be opened.
std::unique_ptr<IBackend> CreateDesktopBackend();
