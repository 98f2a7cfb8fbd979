#pragma once
// The cairo side of a bitmap: an image surface on the bitmap's own pixels (cairo's ARGB32 is
// exactly our pixel format), kept as the bitmap's drawing view. UI thread only.
#include <cairo.h>

#include "toolkit/GdiBitmap.h"

namespace toolkit {

// The surface on the bitmap's pixels, made on first use. It is marked dirty first, because code
// outside cairo (the transition kit) writes the pixels directly.
cairo_surface_t* CairoSurface(CGdiBitmap& bitmap);

// Sets cairo's source colour from 0xAARRGGBB.
void SetCairoColor(cairo_t* cr, DWORD dwColor);

}  // namespace toolkit
