/*
 * Transitions where whole pictures move: slide, inertia slide, damp slide, push, band slide and
 * stack. Render turns progress into a position with the kind's motion curve and hands it to one
 * drawing routine. Each routine first covers the frame with Copy or Fill, then draws the pictures
 * with DrawShifted or DrawScaled, and adds shadows with ShadeRect. SideVector gives the direction
 * the new picture arrives from. Its offset, (1 - pos) times the frame size along that direction,
 * shrinks to 0 as pos reaches 1. The only state is the effect record and the size, so frames do
 * not depend on each other.
 */
#include "effects/MoveEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/Blit.h"
#include "effects/Motion.h"
#include "effects/Pixel.h"
#include "effects/PixelRuns.h"
#include "effects/RowWorkers.h"

namespace effects {

namespace {

// Band slide splits the frame into this many bands; the edge shadow is this many one-pixel strips
// wide.
constexpr int kBands = 8;
constexpr int kShadowWidth = 16;

// Rounds to the nearest integer, with halves going away from zero.
int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

CMoveEffect::CMoveEffect(const EffectInfo& info, int nWidth, int nHeight)
    : m_info(info), m_nWidth(nWidth), m_nHeight(nHeight) {}

int CMoveEffect::FrameCount() const {
    switch (m_info.kind) {
        case Kind::DampSlide: return 30;
        case Kind::InertiaSlide: return 20;
        case Kind::Stack: return 20;
        default: return 16;
    }
}

// Gives the unit step toward the side the new picture starts on, with y pointing down. Left gives
// (-1, 0), so the picture starts one width to the left. None is treated as Left.
void CMoveEffect::SideVector(int& nx, int& ny) const {
    nx = 0;
    ny = 0;
    switch (m_info.side) {
        case Side::Left: nx = -1; break;
        case Side::Right: nx = 1; break;
        case Side::Top: ny = -1; break;
        case Side::Bottom: ny = 1; break;
        case Side::TopLeft: nx = -1; ny = -1; break;
        case Side::TopRight: nx = 1; ny = -1; break;
        case Side::BottomLeft: nx = -1; ny = 1; break;
        case Side::BottomRight: nx = 1; ny = 1; break;
        case Side::None: nx = -1; break;
    }
}

// Make gives this class only the six listed kinds, so the default branch is Stack.
void CMoveEffect::Render(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    switch (m_info.kind) {
        case Kind::Slide: RenderSlide(motion::EaseOut(p), true, from, to, out); break;
        case Kind::InertiaSlide: RenderSlide(motion::Inertia(p), true, from, to, out); break;
        case Kind::DampSlide: RenderSlide(motion::Spring(p), false, from, to, out); break;
        case Kind::Push: RenderPush(motion::EaseInOut(p), from, to, out); break;
        case Kind::BandSlide: RenderBands(p, from, to, out); break;
        default: RenderStack(p, from, to, out); break;
    }
}

void CMoveEffect::RenderSlide(double pos, bool bShadow, const CPicture& from, const CPicture& to,
                              const FrameTarget& out) {
    int nx, ny;
    SideVector(nx, ny);
    // For example, width 800, Left and pos 0.25 give dx = round(-0.75 * 800) = -600, so 200
    // columns of the new picture show at the left. Inertia and Spring go past 1, which makes the
    // offset change sign briefly: the picture overshoots and comes back.
    const int dx = Round(nx * (1.0 - pos) * m_nWidth);
    const int dy = Round(ny * (1.0 - pos) * m_nHeight);
    Copy(out, from);
    // The shadow is drawn before the new picture, on the old one just beyond the new picture's
    // leading edge. Damp slide turns it off.
    if (bShadow) DrawEdgeShadow(out, dx, dy);
    DrawShifted(out, to, dx, dy);
}

void CMoveEffect::DrawEdgeShadow(const FrameTarget& out, int dx, int dy) {
    for (int i = 0; i < kShadowWidth; ++i) {
        // Goes from 150, darkest and next to the edge, to 150 + 106*15/16 = 249 at the outermost
        // strip, so the shadow fades outward.
        const uint32_t shade = 150 + static_cast<uint32_t>(106 * i / kShadowWidth);
        switch (m_info.side) {
            // One-pixel strip i sits i columns past the new picture's right edge, which lies at dx
            // + width. Diagonal sides reach the default case and draw nothing.
            case Side::Left: ShadeRect(out, dx + m_nWidth + i, 0, dx + m_nWidth + i + 1, m_nHeight, shade); break;
            case Side::Right: ShadeRect(out, dx - i - 1, 0, dx - i, m_nHeight, shade); break;
            case Side::Top: ShadeRect(out, 0, dy + m_nHeight + i, m_nWidth, dy + m_nHeight + i + 1, shade); break;
            case Side::Bottom: ShadeRect(out, 0, dy - i - 1, m_nWidth, dy - i, shade); break;
            default: return;
        }
    }
}

void CMoveEffect::RenderPush(double pos, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    int nx, ny;
    SideVector(nx, ny);
    const int dx = Round(nx * (1.0 - pos) * m_nWidth);
    const int dy = Round(ny * (1.0 - pos) * m_nHeight);
    // The frame is cleared first because DrawShifted blends source over destination and out may
    // hold an older frame. For example, with width 800, Left and dx = -600, the old picture is
    // drawn at x = 200 and the new one at -600, edge to edge.
    Fill(out, kTransparent);
    // The old picture leaves on the far side, edge to edge with the new one.
    DrawShifted(out, from, dx - nx * m_nWidth, dy - ny * m_nHeight);
    DrawShifted(out, to, dx, dy);
}

void CMoveEffect::RenderBands(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // Bands run across the direction of motion: a left or right side gives bands of rows that move
    // sideways.
    const bool bRows = m_info.side == Side::Left || m_info.side == Side::Right;
    const int nLength = bRows ? m_nHeight : m_nWidth;
    Copy(out, from);
    // Each band's offset, then the frame a row at a time: a band of rows shifts its row sideways,
    // a band of columns takes its pixels from a row above or below.
    int offsets[kBands];
    for (int band = 0; band < kBands; ++band) {
        // Band b starts at 0.3 * b / 7 of the progress and lasts 0.7, so band 0 runs 0 to 0.7 and
        // band 7 runs 0.3 to exactly 1. All bands are home at the end.
        const double q = motion::EaseOut(motion::Window(p, 0.3 * band / (kBands - 1), 0.7));
        // Even bands come in from the negative side (left or top), odd bands from the positive
        // side. Each offset shrinks from a full frame length to 0.
        const int sign = (band % 2 == 0) ? -1 : 1;
        offsets[band] = Round(sign * (1.0 - q) * (bRows ? m_nWidth : m_nHeight));
    }
    // Each call gets a span of rows and writes only those rows. It reads offsets, which were all
    // filled before this call.
    ForRows(m_nHeight, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = out.Row(y);
            for (int band = 0; band < kBands; ++band) {
                // An integer split of the frame. With 100 rows, band 1 covers rows 12 to 24. With
                // fewer than 8 pixels some bands are empty and are skipped.
                const int b0 = nLength * band / kBands;
                const int b1 = nLength * (band + 1) / kBands;
                if (b0 >= b1) continue;
                if (bRows) {
                    if (y < b0 || y >= b1) continue;
                    // Pixel j takes the new picture's pixel j - offset of the row, where there is one.
                    const int j0 = std::max(0, offsets[band]),
                              j1 = std::min(m_nWidth, m_nWidth + offsets[band]);
                    // For example, with width 800 and offset -300, j covers 0 to 499 and takes the
                    // new picture's pixels 300 to 799. With offset 300, j covers 300 to 799 and
                    // takes pixels 0 to 499. Pixels outside that span keep the old picture.
                    if (j0 < j1)
                        PaintRun(to.Row(y) + (j0 - offsets[band]), 256, 256, static_cast<size_t>(j1 - j0),
                                 row + j0);
                } else {
                    const int src = y - offsets[band];
                    // A row whose source row lies off the picture keeps the old picture copied in
                    // earlier.
                    if (src >= 0 && src < m_nHeight)
                        PaintRun(to.Row(src) + b0, 256, 256, static_cast<size_t>(b1 - b0), row + b0);
                }
            }
        }
    });
}

void CMoveEffect::RenderStack(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // The old picture sinks into the stack while the new card slides on top of it and settles.
    const double sink = motion::EaseOut(p);
    Fill(out, kTransparent);
    // The old card shrinks to 90% and its shade drops from 256 to 176, so it darkens as it sinks.
    DrawScaled(out, from, 1.0 - 0.1 * sink, 1.0 - 0.1 * sink, m_nWidth / 2.0, m_nHeight / 2.0, 256,
               256 - static_cast<uint32_t>(80 * sink));
    int nx, ny;
    SideVector(nx, ny);
    // The slide covers the first 70% of the progress and the settle the last 45%. Between 0.55 and
    // 0.7 the card is still sliding while it grows from 0.9 to full size.
    const double slide = motion::EaseOut(motion::Window(p, 0.0, 0.7));
    const double settle = motion::EaseInOut(motion::Window(p, 0.55, 0.45));
    const double scale = 0.9 + 0.1 * settle;
    // The card's centre starts one whole frame away along the side vector and ends at the frame
    // centre.
    const double cx = m_nWidth / 2.0 + nx * (1.0 - slide) * m_nWidth;
    const double cy = m_nHeight / 2.0 + ny * (1.0 - slide) * m_nHeight;
    const int halfW = Round(m_nWidth * scale / 2.0);
    const int halfH = Round(m_nHeight * scale / 2.0);
    const int sx = Round(cx), sy = Round(cy);
    for (int i = 1; i <= 10; ++i) {
        // A shadow under the card, offset down and right, fading outward.
        const uint32_t shade = 170 + static_cast<uint32_t>(8 * i);
        // Strip i is a one-pixel line under the bottom edge and another beside the right edge,
        // each pushed i + 4 pixels right or down. Shade goes from 178 at i = 1 to 250 at i = 10.
        ShadeRect(out, sx - halfW + i + 4, sy + halfH + i - 1, sx + halfW + i + 4, sy + halfH + i, shade);
        ShadeRect(out, sx + halfW + i - 1, sy - halfH + i + 4, sx + halfW + i, sy + halfH + i, shade);
    }
    // The card is drawn last, at full weight, so it covers the inner side of its own shadow.
    DrawScaled(out, to, scale, scale, cx, cy);
}

}  // namespace effects
