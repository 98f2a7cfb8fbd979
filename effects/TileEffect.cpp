/*
 * Draws three transitions that cut the pictures into pieces, chosen by the effect kind: a mosaic
 * of averaged blocks, a scatter of small flying pieces and a row of turning slats. The constructor
 * fixes each scatter piece's start offset and delay from a hash of the piece's index, so the same
 * picture size always gives the same flight. Render dispatches on the kind for a progress p, and
 * the chosen renderer writes the frame from the from and to pictures, handing bands of rows to
 * ForRows. FrameCount also depends on the kind.
 */
#include "effects/TileEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/Blit.h"
#include "effects/Motion.h"
#include "effects/Pixel.h"
#include "effects/PixelRuns.h"
#include "effects/RowWorkers.h"

namespace effects {

namespace {

constexpr int kPieceSize = 20;
constexpr int kSlats = 10;
constexpr int kLargestBlock = 36;

// A bit mixer of xor-shifts and multiplies: equal inputs give equal outputs, so the scatter layout
// repeats exactly.
uint32_t Mix(uint32_t v) {
    v ^= v >> 16;
    v *= 0x21F0AAADu;
    v ^= v >> 15;
    v *= 0x735A2D97u;
    v ^= v >> 15;
    return v;
}

// Keeps the low 24 bits of the hash and divides by 2^24, giving a value in [0, 1); a masked value
// of 0x800000 gives 0.5.
double Unit(uint32_t v) { return (Mix(v) & 0xFFFFFFu) / static_cast<double>(0x1000000); }

// The mean of a block of pixels.
uint32_t BlockMean(const CPicture& pic, int x0, int y0, int x1, int y1) {
    uint64_t a = 0, r = 0, g = 0, b = 0;
    for (int y = y0; y < y1; ++y) {
        const uint32_t* row = pic.Row(y);
        for (int x = x0; x < x1; ++x) {
            const uint32_t c = row[x];
            a += c >> 24;
            r += (c >> 16) & 0xFFu;
            g += (c >> 8) & 0xFFu;
            b += c & 0xFFu;
        }
    }
    // The block's area. Callers keep x1 > x0 and y1 > y0, so it is never zero. The sums are
    // 64-bit, so no channel sum overflows.
    const uint64_t n = static_cast<uint64_t>(x1 - x0) * (y1 - y0);
    return static_cast<uint32_t>((a / n) << 24 | (r / n) << 16 | (g / n) << 8 | (b / n));
}

}  // namespace

CTileEffect::CTileEffect(const EffectInfo& info, int nWidth, int nHeight)
    : m_info(info), m_nWidth(nWidth), m_nHeight(nHeight) {
    if (info.kind != Kind::Scatter) return;
    uint32_t n = 0;
    const double reach = std::max(nWidth, nHeight);
    // Pieces tile the picture at 20-pixel steps. Pieces at the right and bottom edges can be
    // narrower: a width of 50 puts pieces at x 0, 20 and 40, and the last one is 10 wide.
    for (int y = 0; y < nHeight; y += kPieceSize) {
        for (int x = 0; x < nWidth; x += kPieceSize) {
            Piece piece;
            piece.x = x;
            piece.y = y;
            // Each piece draws three separate hash values (3n + 1, 3n + 2, 3n + 3), so its angle,
            // distance and delay do not share an input.
            const double angle = 2.0 * motion::kPi * Unit(3 * n + 1);
            const double distance = reach * (0.4 + 0.8 * Unit(3 * n + 2));
            piece.dx = std::cos(angle) * distance;
            piece.dy = std::sin(angle) * distance;
            piece.delay = 0.4 * Unit(3 * n + 3);
            m_vecPieces.push_back(piece);
            ++n;
        }
    }
}

int CTileEffect::FrameCount() const {
    switch (m_info.kind) {
        case Kind::Mosaic: return 20;
        case Kind::Scatter: return 24;
        default: return 20;
    }
}

void CTileEffect::Render(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    switch (m_info.kind) {
        case Kind::Mosaic: RenderMosaic(p, from, to, out); break;
        case Kind::Scatter: RenderScatter(p, from, to, out); break;
        default: RenderSpecialBlinds(p, from, to, out); break;
    }
}

void CTileEffect::RenderMosaic(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // The old picture breaks into ever larger blocks, the blocks change to the new picture, and
    // they shrink again until it is sharp.
    const int block = std::max(1, static_cast<int>(std::lround(kLargestBlock * std::sin(motion::kPi * p))));
    const uint32_t w = Weight(motion::EaseInOut(motion::Window(p, 0.35, 0.3)));
    // The bands handed out are rows of blocks, not rows of pixels, so one worker always fills a
    // whole block.
    ForRows((m_nHeight + block - 1) / block,
            [&](int b0, int b1) {
                for (int y0 = b0 * block; y0 < std::min(b1 * block, m_nHeight); y0 += block) {
                    const int y1 = std::min(y0 + block, m_nHeight);
                    for (int x0 = 0; x0 < m_nWidth; x0 += block) {
                        const int x1 = std::min(x0 + block, m_nWidth);
                        // A weight of 0 or 256 skips averaging the picture that would contribute
                        // nothing.
                        const uint32_t a = w < 256 ? BlockMean(from, x0, y0, x1, y1) : 0;
                        const uint32_t b = w > 0 ? BlockMean(to, x0, y0, x1, y1) : 0;
                        const uint32_t c = Lerp(a, b, w);
                        for (int y = y0; y < y1; ++y) std::fill(out.Row(y) + x0, out.Row(y) + x1, c);
                    }
                }
            },
            1);
}

void CTileEffect::RenderScatter(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // Small pieces of the new picture fly in from all around and settle into place.
    Copy(out, from);
    // Pieces are drawn in their order, each band of frame rows taking the pieces' rows that land
    // in it, so where pieces overlap the later one still lies on top.
    ForRows(m_nHeight, [&](int y0, int y1) {
        for (const Piece& piece : m_vecPieces) {
            // q is the piece's own progress. A piece that has not yet set off is skipped, which
            // leaves the old picture there.
            const double q = motion::Window(p, piece.delay, 0.6);
            if (q <= 0.0) continue;
            const double e = motion::EaseOut(q);
            // The start offset is scaled by 1 - e, so when e reaches 1 the piece sits exactly at
            // its place.
            const int px = piece.x + static_cast<int>(std::lround(piece.dx * (1.0 - e)));
            const int py = piece.y + static_cast<int>(std::lround(piece.dy * (1.0 - e)));
            // Alpha grows at twice the rate of q, so a piece turns solid before it settles.
            const uint32_t alpha = Weight(2.0 * q);
            const int w = std::min(kPieceSize, m_nWidth - piece.x);
            const int h = std::min(kPieceSize, m_nHeight - piece.y);
            // i0..i1 are the piece's columns that fall inside the frame. At px = -5, i0 is 5 and
            // the first five columns are cut off.
            const int i0 = std::max(0, -px), i1 = std::min(w, m_nWidth - px);
            if (i0 >= i1) continue;
            // j is limited both to the piece's height and to this band's rows, so no two workers
            // write the same output row.
            for (int j = std::max(0, y0 - py); j < std::min(h, y1 - py); ++j) {
                PaintRun(to.Row(piece.y + j) + piece.x + i0, alpha, 256, static_cast<size_t>(i1 - i0),
                         out.Row(py + j) + px + i0);
            }
        }
    });
}

void CTileEffect::RenderSpecialBlinds(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // Slats that turn over one after another: each folds the old picture flat to its middle line
    // and opens again showing the new one.
    const bool bRows = m_info.side == Side::Top;
    const int length = bRows ? m_nHeight : m_nWidth;
    // Where along the slats each line of the frame takes its pixels from (-1: nowhere), from
    // which picture and how shaded; the lines are then drawn a row at a time.
    std::vector<int> source(static_cast<size_t>(length), -1);
    std::vector<const CPicture*> picture(static_cast<size_t>(length), nullptr);
    std::vector<uint32_t> shading(static_cast<size_t>(length), 256);
    for (int slat = 0; slat < kSlats; ++slat) {
        // Integer division makes the slats cover the length exactly. A length of 25 gives bounds
        // 0, 2, 5, 7, 10, 12, 15, 17, 20, 22, 25. Lengths under 10 leave some slats empty.
        const int b0 = length * slat / kSlats;
        const int b1 = length * (slat + 1) / kSlats;
        if (b0 >= b1) continue;
        // Slats start in turn, each 0.4 / 9 of progress after the one before, so the last one
        // starts at 0.4.
        const double q = motion::EaseInOut(motion::Window(p, 0.4 * slat / (kSlats - 1), 0.6));
        // c falls from 1 to -1 as q goes from 0 to 1. Its sign picks the picture, and |c| is how
        // far the slat is open. At q = 0.5 the slat is edge-on and draws nothing.
        const double c = std::cos(motion::kPi * q);
        const CPicture& pic = c >= 0.0 ? from : to;
        const double open = std::fabs(c);
        if (open < 1e-6) continue;
        // The shade darkens a slat as it turns, from full brightness when flat down to 0.45 when
        // nearly edge-on.
        const uint32_t shade = Weight(0.45 + 0.55 * open);
        const double mid = (b0 + b1) / 2.0;
        for (int i = b0; i < b1; ++i) {
            const double local = i + 0.5 - mid;
            // Only lines within half the squashed width, open * (b1 - b0) / 2 from the middle,
            // show anything.
            if (std::fabs(local) > open * (b1 - b0) / 2.0) continue;
            source[static_cast<size_t>(i)] =
                std::clamp(static_cast<int>(std::floor(mid + local / open)), b0, b1 - 1);
            picture[static_cast<size_t>(i)] = &pic;
            shading[static_cast<size_t>(i)] = shade;
        }
    }
    ForRows(m_nHeight, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = out.Row(y);
            if (bRows) {
                const size_t i = static_cast<size_t>(y);
                if (source[i] < 0) {
                    std::fill(row, row + m_nWidth, kTransparent);
                    continue;
                }
                const uint32_t* src = picture[i]->Row(source[i]);
                for (int x = 0; x < m_nWidth; ++x) row[x] = Shade(src[x], shading[i]);
                continue;
            }
            for (int x = 0; x < m_nWidth; ++x) {
                const size_t i = static_cast<size_t>(x);
                // Vertical slats are indexed by column, so every pixel of a row looks up its own
                // source column.
                row[x] = source[i] < 0 ? kTransparent : Shade(picture[i]->Row(y)[source[i]], shading[i]);
            }
        }
    });
}

}  // namespace effects
