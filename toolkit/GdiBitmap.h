#pragma once
// A 32-bit bitmap: premultiplied ARGB in native byte order (cairo's ARGB32), rows top to bottom
// with no padding, in memory we own so that its pixel pointer never moves. UI thread only.
#include <cairo.h>

#include <cstdint>
#include <memory>

#include "toolkit/GdiObject.h"

class CGdiBitmap : public CGdiObject {
public:
    // A transparent bitmap; a size below 1 becomes 1.
    CGdiBitmap(int cx, int cy);
    ~CGdiBitmap() override;

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int Stride() const { return m_nWidth * 4; }
    std::uint32_t* Pixels() { return m_pPixels.get(); }
    const std::uint32_t* Pixels() const { return m_pPixels.get(); }
    std::uint32_t PixelAt(int x, int y) const;  // 0 outside
    // Never the same for two bitmaps of one process, even when one reuses the other's address.
    std::uint64_t Serial() const { return m_nSerial; }

    // The surface to draw with cairo. It is marked dirty first, because code outside cairo (the
    // transition kit) writes the pixels directly.
    cairo_surface_t* Surface();
    // Writes the pixels to a PNG file; false when it cannot be written.
    bool WritePng(const char* pszPath);

private:
    int m_nWidth;
    int m_nHeight;
    std::uint64_t m_nSerial;
    std::unique_ptr<std::uint32_t[]> m_pPixels;
    cairo_surface_t* m_pSurface = nullptr;
};
