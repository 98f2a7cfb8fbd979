#pragma once
// Whether .NET Framework 4.5.2 or later is recorded in the registry: the "Release" number under
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\NET Framework Setup\NDP\v4\Full, read in the program's
// default view. Any failure (key missing, wrong type, only "Install" = 1) gives false.
#include <cstdint>

// The release number that Microsoft publishes for .NET Framework 4.5.2.
inline constexpr uint32_t kNetFramework452Release = 379893;

bool IsNetFrameworkAtLeast(uint32_t minimumRelease);
