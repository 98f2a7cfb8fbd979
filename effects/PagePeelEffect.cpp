#include "effects/PagePeelEffect.h"

#include <cmath>

#include "effects/Motion.h"
#include "effects/Pixel.h"
#include "effects/RowWorkers.h"

namespace effects {

namespace {

constexpr double kShadow = 24.0;   // width in pixels of the shadows beside the fold

}  // namespace

CPagePeelEffect::CPagePeelEffect(int nWidth, int nHeight) : m_nWidth(nWidth), m_nHeight(nHeight) {
    const double length = std::hypot(nWidth, nHeight);
    m_dNx = nWidth / length;
    m_dNy = nHeight / length;
}

void CPagePeelEffect::Render(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // A point at distance s along the diagonal lies flat when s < fold; the sheet beyond the fold
    // is turned over onto the flat part, mirrored about the fold line, showing its back.
    const double span = m_nWidth * m_dNx + m_nHeight * m_dNy;
    const double fold = motion::EaseInOut(p) * span;
    ForRows(m_nHeight, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = out.Row(y);
            const uint32_t* f = from.Row(y);
            const uint32_t* t = to.Row(y);
            const double py = y + 0.5;
            for (int x = 0; x < m_nWidth; ++x) {
                const double px = x + 0.5;
                const double s = px * m_dNx + py * m_dNy;
                const double beyond = s - fold;
                if (beyond > 0.0) {
                    // Uncovered old picture, darkened where the lifted sheet casts its shadow.
                    const uint32_t shade = beyond < kShadow ? Weight(0.55 + 0.45 * beyond / kShadow) : 256;
                    row[x] = Shade(f[x], shade);
                    continue;
                }
                const double mx = px - 2.0 * beyond * m_dNx;
                const double my = py - 2.0 * beyond * m_dNy;
                if (mx < m_nWidth && my < m_nHeight) {
                    // The turned-over flap: the sheet's back, pale, shading toward the fold.
                    const uint32_t back =
                        Lighten(to.Sample(static_cast<float>(mx), static_cast<float>(my)), 170);
                    const double d = -beyond;
                    const uint32_t shade = d < kShadow ? Weight(0.7 + 0.3 * d / kShadow) : 256;
                    row[x] = Over(Shade(back, shade), Shade(t[x], 150));
                    continue;
                }
                row[x] = t[x];
            }
        }
    });
}

}  // namespace effects
