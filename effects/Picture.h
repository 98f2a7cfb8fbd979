#pragma once
// A picture owned by the kit: premultiplied ARGB32 pixels, rows top to bottom, no padding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/Pixel.h"

namespace effects {

class CPicture {
public:
    CPicture() = default;
    // A fully transparent picture; sizes below 0 count as 0.
    CPicture(int nWidth, int nHeight);
    // A copy of nWidth * nHeight pixels at pPixels.
    CPicture(int nWidth, int nHeight, const uint32_t* pPixels);

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    bool Empty() const { return m_vecPixels.empty(); }
    uint32_t* Data() { return m_vecPixels.data(); }
    const uint32_t* Data() const { return m_vecPixels.data(); }
    uint32_t* Row(int y) { return m_vecPixels.data() + static_cast<size_t>(y) * m_nWidth; }
    const uint32_t* Row(int y) const { return m_vecPixels.data() + static_cast<size_t>(y) * m_nWidth; }

    // The pixel at (x, y); transparent outside the picture.
    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return 0;
        return m_vecPixels[static_cast<size_t>(y) * m_nWidth + x];
    }

    // Bilinear sample at picture coordinates (pixel centres at +0.5); transparent outside, so
    // edges blend smoothly into what lies behind.
    uint32_t Sample(float fx, float fy) const;

    // Bilinear sample at fixed-point coordinates: fx = (x - 0.5) * 256 for picture coordinate x,
    // the same for fy. Transparent outside, like Sample.
    uint32_t SampleFixed(int fx, int fy) const {
        const int x0 = fx >> 8;  // arithmetic shift: floor for negative values too
        const int y0 = fy >> 8;
        const uint32_t wx = static_cast<uint32_t>(fx & 0xFF);
        const uint32_t wy = static_cast<uint32_t>(fy & 0xFF);
        if (x0 >= 0 && y0 >= 0 && x0 + 1 < m_nWidth && y0 + 1 < m_nHeight) {
            return Bilinear(m_vecPixels.data() + static_cast<size_t>(y0) * m_nWidth + x0,
                            static_cast<size_t>(m_nWidth), wx, wy);
        }
        return SampleEdge(x0, y0, wx, wy);
    }

    // Lowers colour channels above the alpha to the alpha; true when any pixel changed.
    bool MakePremultiplied();

    bool operator==(const CPicture& other) const {
        return m_nWidth == other.m_nWidth && m_nHeight == other.m_nHeight && m_vecPixels == other.m_vecPixels;
    }

private:
    // SampleFixed near or past the border, where some neighbours are transparent.
    uint32_t SampleEdge(int x0, int y0, uint32_t wx, uint32_t wy) const;

    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<uint32_t> m_vecPixels;
};

}  // namespace effects
