/*
 * Keeps a picture as one flat vector of premultiplied pixels and samples it. Sample takes float
 * coordinates, SampleEdge handles the border cases of the header's fixed-point sampler, and
 * MakePremultiplied clamps colour channels to the alpha.
 */
#include "effects/Picture.h"

#include <algorithm>
#include <cmath>

#include "effects/Pixel.h"

namespace effects {

CPicture::CPicture(int nWidth, int nHeight)
    : m_nWidth(std::max(nWidth, 0)),
      m_nHeight(std::max(nHeight, 0)),
      m_vecPixels(static_cast<size_t>(m_nWidth) * m_nHeight, kTransparent) {}

// With a null pPixels the picture stays transparent. Otherwise exactly Width * Height pixels are
// read, using the sizes after negative ones were raised to zero.
CPicture::CPicture(int nWidth, int nHeight, const uint32_t* pPixels) : CPicture(nWidth, nHeight) {
    if (pPixels != nullptr) std::copy(pPixels, pPixels + m_vecPixels.size(), m_vecPixels.begin());
}

uint32_t CPicture::Sample(float fx, float fy) const {
    const float sx = fx - 0.5f;
    const float sy = fy - 0.5f;
    // The negated test also rejects NaN. Points up to a pixel outside still sample, so edges fade:
    // fx = 0.25 gives sx = -0.25, x0 = -1 and wx = 192, which is three quarters of pixel 0 over
    // transparency.
    if (!(sx > -1.0f && sy > -1.0f && sx < static_cast<float>(m_nWidth) && sy < static_cast<float>(m_nHeight))) {
        return 0;
    }
    const float flx = std::floor(sx);
    const float fly = std::floor(sy);
    const int x0 = static_cast<int>(flx);
    const int y0 = static_cast<int>(fly);
    const uint32_t wx = static_cast<uint32_t>((sx - flx) * 256.0f);
    const uint32_t wy = static_cast<uint32_t>((sy - fly) * 256.0f);
    if (x0 >= 0 && y0 >= 0 && x0 + 1 < m_nWidth && y0 + 1 < m_nHeight) {
        return Bilinear(m_vecPixels.data() + static_cast<size_t>(y0) * m_nWidth + x0,
                        static_cast<size_t>(m_nWidth), wx, wy);
    }
    // Border blocks go through At, which gives transparent for neighbours outside the picture.
    const uint32_t top = Lerp(At(x0, y0), At(x0 + 1, y0), wx);
    const uint32_t bottom = Lerp(At(x0, y0 + 1), At(x0 + 1, y0 + 1), wx);
    return Lerp(top, bottom, wy);
}

uint32_t CPicture::SampleEdge(int x0, int y0, uint32_t wx, uint32_t wy) const {
    if (x0 < -1 || y0 < -1 || x0 >= m_nWidth || y0 >= m_nHeight) return 0;
    const uint32_t top = Lerp(At(x0, y0), At(x0 + 1, y0), wx);
    const uint32_t bottom = Lerp(At(x0, y0 + 1), At(x0 + 1, y0 + 1), wx);
    return Lerp(top, bottom, wy);
}

bool CPicture::MakePremultiplied() {
    bool bChanged = false;
    for (uint32_t& c : m_vecPixels) {
        const uint32_t fixed = Premultiplied(c);
        bChanged |= fixed != c;
        c = fixed;
    }
    return bChanged;
}

}  // namespace effects
