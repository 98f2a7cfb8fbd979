/*
 * Draws pictures into a frame target: fills, copies, cross-fades, offset and scaled draws, and
 * darkened rectangles. Each entry point hands row bands to ForRows, and each lambda writes only
 * rows of its band. Paint applies shade, then alpha, then composites over the destination.
 * DrawScaled samples bilinearly through per-axis Tap tables built by MakeTaps. It sends the
 * interior span to SampleShadeOver in runs, and edge pixels go through Fetch, Lerp and Paint one
 * at a time.
 */
#include "effects/Blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/Pixel.h"
#include "effects/PixelRuns.h"
#include "effects/RowWorkers.h"

namespace effects {

namespace {

inline uint32_t Paint(uint32_t src, uint32_t dst, uint32_t alpha, uint32_t shade) {
    // Values of 256 or more skip Shade or Scale; smaller ones apply shade before alpha.
    if (shade < 256) src = Shade(src, shade);
    if (alpha < 256) src = Scale(src, alpha);
    return Over(src, dst);
}

// Where one axis of a scaled picture samples: the first source index and the weight of the next.
struct Tap {
    int nIndex;     // -1 .. size-1; -1 and size-1 read one transparent neighbour
    // Fraction toward nIndex + 1 in 1/256 steps, 0 to 255, since s - floor(s) lies in [0, 1).
    uint32_t nWeight;
    bool bInside;   // false: the destination pixel misses the picture entirely
};

std::vector<Tap> MakeTaps(int nDest, int nSource, double scale, double centreDest) {
    std::vector<Tap> taps(static_cast<size_t>(std::max(nDest, 0)));
    for (int i = 0; i < nDest; ++i) {
        // Maps the destination pixel centre to source coordinates about the picture centre. For
        // nSource 100, scale 2, centreDest 50 and i 50: s = 0.25 + 50 - 0.5 = 49.75, giving index
        // 49 and weight 192.
        const double s = (i + 0.5 - centreDest) / scale + nSource / 2.0 - 0.5;
        const double fl = std::floor(s);
        Tap& tap = taps[static_cast<size_t>(i)];
        // s in (-1, nSource) keeps at least one tap on the picture; nIndex is then -1 when s < 0
        // and nSource - 1 at the far edge.
        tap.bInside = s > -1.0 && s < nSource;
        tap.nIndex = tap.bInside ? static_cast<int>(fl) : 0;
        tap.nWeight = tap.bInside ? static_cast<uint32_t>((s - fl) * 256.0) : 0;
    }
    return taps;
}

inline uint32_t Fetch(const CPicture& pic, int x, int y) { return pic.At(x, y); }

}  // namespace

void Fill(const FrameTarget& out, uint32_t colour) {
    ForRows(out.nHeight, [&](int y0, int y1) { std::fill(out.Row(y0), out.Row(y1), colour); });
}

void Copy(const FrameTarget& out, const CPicture& pic) {
    ForRows(out.nHeight, [&](int y0, int y1) {
        // One memcpy per band means rows of out and pic must be contiguous with out's width as
        // stride.
        std::memcpy(out.Row(y0), pic.Row(y0), static_cast<size_t>(out.nWidth) * (y1 - y0) * sizeof(uint32_t));
    });
}

void Blend(const FrameTarget& out, const CPicture& a, const CPicture& b, uint32_t w) {
    ForRows(out.nHeight, [&](int y0, int y1) {
        LerpRun(a.Row(y0), b.Row(y0), w, static_cast<size_t>(out.nWidth) * (y1 - y0), out.Row(y0));
    });
}

void DrawShifted(const FrameTarget& out, const CPicture& pic, int dx, int dy, uint32_t alpha, uint32_t shade) {
    // The overlap of the picture placed at (dx, dy) with the target: for dx = -3 and a picture 10
    // wide, x0 is 0, x1 is 7, and source reading starts at column 3.
    const int x0 = std::max(0, dx);
    const int x1 = std::min(out.nWidth, dx + pic.Width());
    const int y0 = std::max(0, dy);
    const int y1 = std::min(out.nHeight, dy + pic.Height());
    if (x0 >= x1 || y0 >= y1 || alpha == 0) return;
    ForRows(y1 - y0, [&](int b0, int b1) {
        for (int y = y0 + b0; y < y0 + b1; ++y) {
            PaintRun(pic.Row(y - dy) + (x0 - dx), alpha, shade, static_cast<size_t>(x1 - x0),
                     out.Row(y) + x0);
        }
    });
}

void DrawScaled(const FrameTarget& out, const CPicture& pic, double sx, double sy, double cx, double cy,
                uint32_t alpha, uint32_t shade) {
    // The negated test also rejects NaN scales.
    if (!(sx > 1e-6 && sy > 1e-6) || alpha == 0 || pic.Empty()) return;
    const std::vector<Tap> cols = MakeTaps(out.nWidth, pic.Width(), sx, cx);
    const std::vector<Tap> rows = MakeTaps(out.nHeight, pic.Height(), sy, cy);
    const int w = pic.Width();
    const int h = pic.Height();
    // Columns whose 2 x 2 blocks lie inside the picture form one stretch [inner0, inner1) (the
    // taps grow with x); on rows inside too it runs as vectorised runs, the rest pixel by pixel.
    std::vector<int32_t> fx(static_cast<size_t>(out.nWidth));
    // Starting inner0 at nWidth means, when no column qualifies, x never equals it and the fast
    // branch is never taken.
    int inner0 = out.nWidth, inner1 = 0;
    for (int x = 0; x < out.nWidth; ++x) {
        const Tap& tx = cols[static_cast<size_t>(x)];
        if (!tx.bInside || tx.nIndex < 0 || tx.nIndex + 1 >= w) continue;
        fx[static_cast<size_t>(x)] = tx.nIndex * 256 + static_cast<int32_t>(tx.nWeight);
        inner0 = std::min(inner0, x);
        inner1 = x + 1;
    }
    ForRows(out.nHeight, [&](int y0, int y1) {
        int32_t fy[kRunMax];
        for (int y = y0; y < y1; ++y) {
            const Tap& ty = rows[static_cast<size_t>(y)];
            if (!ty.bInside) continue;
            uint32_t* dst = out.Row(y);
            const bool bRowSafe = ty.nIndex >= 0 && ty.nIndex + 1 < h;
            int x = 0;
            while (x < out.nWidth) {
                if (bRowSafe && x == inner0) {
                    // Every pixel of a row shares one fixed-point row coordinate, index * 256 +
                    // weight, matching the per-column values in fx.
                    std::fill(fy, fy + kRunMax, ty.nIndex * 256 + static_cast<int32_t>(ty.nWeight));
                    for (; x < inner1; x += kRunMax) {
                        const int n = std::min(kRunMax, inner1 - x);
                        SampleShadeOver(pic.Data(), static_cast<size_t>(w), fx.data() + x, fy, n, shade,
                                        alpha, dst + x, dst + x);
                    }
                    x = inner1;
                    continue;
                }
                // Columns outside [inner0, inner1), and whole rows whose taps reach -1 or h - 1,
                // blend the 2 x 2 block here: top pair, bottom pair, then vertically.
                const Tap& tx = cols[static_cast<size_t>(x)];
                if (tx.bInside) {
                    const uint32_t top = Lerp(Fetch(pic, tx.nIndex, ty.nIndex),
                                              Fetch(pic, tx.nIndex + 1, ty.nIndex), tx.nWeight);
                    const uint32_t bottom = Lerp(Fetch(pic, tx.nIndex, ty.nIndex + 1),
                                                 Fetch(pic, tx.nIndex + 1, ty.nIndex + 1), tx.nWeight);
                    dst[x] = Paint(Lerp(top, bottom, ty.nWeight), dst[x], alpha, shade);
                }
                ++x;
            }
        }
    });
}

void ShadeRect(const FrameTarget& out, int x0, int y0, int x1, int y1, uint32_t shade) {
    // The rectangle is clipped to the target; one left empty after clipping changes nothing.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, out.nWidth);
    y1 = std::min(y1, out.nHeight);
    if (x0 >= x1 || y0 >= y1) return;
    ForRows(y1 - y0, [&](int b0, int b1) {
        for (int y = y0 + b0; y < y0 + b1; ++y) {
            uint32_t* row = out.Row(y);
            for (int x = x0; x < x1; ++x) row[x] = Shade(row[x], shade);
        }
    });
}

}  // namespace effects
