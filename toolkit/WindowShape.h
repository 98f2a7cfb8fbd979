#pragma once
// The smooth outline of a shaped window. A window region from CreateRoundRectRgn is a pixel
// mask with stair-step corners, and the common call (0, 0, width + 1, height + 1, ew, eh) reaches
// one pixel past the window on the right and bottom, so its corners there are rounder than the
// skin's. The shape drawn is instead the region's rectangle cut to the window, with corner
// ellipses of half the region's ellipse size, anti-aliased: edge pixels keep the share of them
// that lies inside. Displays with a 1-bit shape show the pixels at least half inside.
#include "toolkit/GdiBitmap.h"
#include "toolkit/GdiRegion.h"

namespace toolkit {

// The share of pixel (x, y) inside the shape, 0 to 255, for a window cx by cy (all in the same
// pixels as the region).
BYTE ShapeCoverage(const CGdiRegion& region, int cx, int cy, int x, int y);
// Scales every pixel of the bitmap by its coverage (premultiplied: all four channels), so that
// the corners are transparent outside the shape and partly so along its edge.
void MaskToShape(CGdiBitmap& bitmap, const CGdiRegion& region);

}  // namespace toolkit
