/*
 * Computes an anti-aliased rounded-rectangle mask from a GDI region. ShapeOf cuts the region's
 * rectangle to the window and turns its ellipse size into radii of at most half the width and
 * height. Inside tests one point against that shape, and Coverage counts a 4 by 4 grid of such
 * tests in each pixel. MaskToShape clears every pixel outside the rectangle and scales only the
 * pixels in the corner boxes by their coverage.
 */
#include "toolkit/WindowShape.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {

// 16 samples per pixel, so coverage moves in steps of about 16 out of 255.
constexpr int kSamples = 4;  // per axis, per pixel

struct CShape {
    double left, top, right, bottom, rx, ry;
};

CShape ShapeOf(const CGdiRegion& region, int cx, int cy) {
    const RECT& b = region.Bounds();
    CShape shape{static_cast<double>(std::max<LONG>(b.left, 0)),
                 static_cast<double>(std::max<LONG>(b.top, 0)),
                 static_cast<double>(std::min<LONG>(b.right, cx)),
                 static_cast<double>(std::min<LONG>(b.bottom, cy)),
                 region.EllipseWidth() / 2.0,
                 region.EllipseHeight() / 2.0};
    // The radii are capped so that opposite corners cannot overlap; for example, a 100-wide
    // rectangle with an ellipse width of 300 gets rx = 50, not 150.
    shape.rx = std::min(shape.rx, std::max(0.0, (shape.right - shape.left) / 2));
    shape.ry = std::min(shape.ry, std::max(0.0, (shape.bottom - shape.top) / 2));
    return shape;
}

bool Inside(const CShape& s, double px, double py) {
    // right and bottom are exclusive, as in RECT.
    if (px < s.left || py < s.top || px >= s.right || py >= s.bottom) return false;
    if (s.rx <= 0 || s.ry <= 0) return true;
    double cx = 0;
    double cy = 0;
    // Only a point inside both a corner column and a corner row needs the ellipse test; for
    // example, with left 0, right 100 and rx 10, px = 50 returns true.
    if (px < s.left + s.rx) {
        cx = s.left + s.rx;
    } else if (px > s.right - s.rx) {
        cx = s.right - s.rx;
    } else {
        return true;
    }
    if (py < s.top + s.ry) {
        cy = s.top + s.ry;
    } else if (py > s.bottom - s.ry) {
        cy = s.bottom - s.ry;
    } else {
        return true;
    }
    // The distance from the corner's centre, scaled by the radii; for example, with rx = ry = 10,
    // a corner centre at (10, 10) and the point (2, 2), dx = dy = -0.8, the sum is 1.28 and the
    // point is outside.
    const double dx = (px - cx) / s.rx;
    const double dy = (py - cy) / s.ry;
    return dx * dx + dy * dy <= 1.0;
}

BYTE Coverage(const CShape& s, int x, int y) {
    int inside = 0;
    for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i)
            inside += Inside(s, x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples) ? 1 : 0;
    }
    // Rounded to the nearest value; for example, 8 of 16 samples give (2040 + 8) / 16 = 128, and
    // all 16 give 255.
    return static_cast<BYTE>((inside * 255 + kSamples * kSamples / 2) / (kSamples * kSamples));
}

std::uint32_t Scaled(std::uint32_t pixel, BYTE coverage) {
    // Every byte is scaled, alpha included, because the pixels are premultiplied; for example, a
    // channel of 200 at coverage 128 gives (25600 + 127) / 255 = 100.
    if (coverage == 255) return pixel;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t channel = (pixel >> shift) & 0xFF;
        out |= ((channel * coverage + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

BYTE ShapeCoverage(const CGdiRegion& region, int cx, int cy, int x, int y) {
    return Coverage(ShapeOf(region, cx, cy), x, y);
}

void MaskToShape(CGdiBitmap& bitmap, const CGdiRegion& region) {
    // Flushed before the pixels are read and written, and MarkDirty is called once they have all
    // been changed.
    bitmap.Flush();
    const int w = bitmap.Width();
    const int h = bitmap.Height();
    const CShape s = ShapeOf(region, w, h);
    const int left = static_cast<int>(s.left);
    const int top = static_cast<int>(s.top);
    const int right = static_cast<int>(s.right);
    const int bottom = static_cast<int>(s.bottom);
    // The rectangle's edges are whole pixels: only the corner boxes have partly covered pixels.
    const int cornerW = static_cast<int>(std::ceil(s.rx)) + 1;
    const int cornerH = static_cast<int>(std::ceil(s.ry)) + 1;
    for (int y = 0; y < h; ++y) {
        // Rows are taken as exactly w pixels apart.
        std::uint32_t* row = bitmap.Pixels() + static_cast<std::size_t>(y) * w;
        // Rows above or below the rectangle are cleared whole.
        if (y < top || y >= bottom) {
            std::fill(row, row + w, 0u);
            continue;
        }
        std::fill(row, row + std::clamp(left, 0, w), 0u);
        std::fill(row + std::clamp(right, 0, w), row + w, 0u);
        // Rows between the corner boxes need only the side clearing above.
        if (y >= top + cornerH && y < bottom - cornerH) continue;
        for (int x = left; x < std::min(left + cornerW, right); ++x)
            row[x] = Scaled(row[x], Coverage(s, x, y));
        // Starts no earlier than the end of the left box, so in a shape narrower than two boxes no
        // pixel is scaled twice.
        for (int x = std::max(right - cornerW, left + cornerW); x < right; ++x)
            row[x] = Scaled(row[x], Coverage(s, x, y));
    }
    bitmap.MarkDirty();
}

}  // namespace toolkit
