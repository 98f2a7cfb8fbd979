#include "effects/WarpEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "effects/Blit.h"
#include "effects/Motion.h"
#include "effects/Pixel.h"
#include "effects/PixelRuns.h"
#include "effects/RowWorkers.h"

namespace effects {

namespace {

constexpr double kPi = motion::kPi;

// The pixel of a row at fractional position x (pixel centres at +0.5), transparent outside.
inline uint32_t SampleRow(const CPicture& pic, int y, double x) {
    const double s = x - 0.5;
    if (!(s > -1.0 && s < pic.Width())) return 0;
    const double fl = std::floor(s);
    const int x0 = static_cast<int>(fl);
    return Lerp(pic.At(x0, y), pic.At(x0 + 1, y), static_cast<uint32_t>((s - fl) * 256.0));
}

// Running sums of four 8-bit channels.
struct Sum4 {
    uint32_t a = 0, r = 0, g = 0, b = 0;
    void Add(uint32_t c) { a += c >> 24; r += (c >> 16) & 0xFFu; g += (c >> 8) & 0xFFu; b += c & 0xFFu; }
    void Sub(uint32_t c) { a -= c >> 24; r -= (c >> 16) & 0xFFu; g -= (c >> 8) & 0xFFu; b -= c & 0xFFu; }
    // The mean, with inv = 2^24 / count rounded up.
    uint32_t Mean(uint64_t inv) const {
        return static_cast<uint32_t>(((a * inv) >> 24) << 24 | ((r * inv) >> 24) << 16 | ((g * inv) >> 24) << 8 |
                                     ((b * inv) >> 24));
    }
};

// Box-blurs n pixels spaced `step` apart from src into dst, with the edge pixels repeated.
void BlurLine(const uint32_t* src, uint32_t* dst, int n, size_t step, int r) {
    const uint64_t taps = static_cast<uint64_t>(2 * r + 1);
    const uint64_t inv = ((1u << 24) + taps - 1) / taps;
    Sum4 sum;
    auto at = [&](int i) { return src[static_cast<size_t>(std::clamp(i, 0, n - 1)) * step]; };
    for (int i = -r; i <= r; ++i) sum.Add(at(i));
    for (int i = 0; i < n; ++i) {
        dst[static_cast<size_t>(i) * step] = sum.Mean(inv);
        sum.Sub(at(i - r));
        sum.Add(at(i + r + 1));
    }
}

// Box-blurs w columns (rows `stride` pixels apart) of a frame h rows high from src into dst, as
// BlurLine does each column, but a row at a time: running sums for every column (four channels
// each, in sums: 4 * w of them) walk down together, so the frame is read along its rows rather
// than across them.
void BlurColumns(const uint32_t* src, uint32_t* dst, int w, int stride, int h, int r, uint32_t* sums) {
    const uint32_t taps = static_cast<uint32_t>(2 * r + 1);
    // A sum of at most 255 * taps times 2^24 / taps rounded up stays below 2^32, so the means
    // are taken in 32 bits, which vectorise; the sums are kept channel by channel for the same.
    const uint32_t inv = ((1u << 24) + taps - 1) / taps;
    uint32_t* sumA = sums;
    uint32_t* sumR = sums + w;
    uint32_t* sumG = sums + 2 * static_cast<size_t>(w);
    uint32_t* sumB = sums + 3 * static_cast<size_t>(w);
    auto row = [&](int i) { return src + static_cast<size_t>(std::clamp(i, 0, h - 1)) * stride; };
    std::fill(sums, sums + 4 * static_cast<size_t>(w), 0u);
    for (int i = -r; i <= r; ++i) {
        const uint32_t* in = row(i);
        for (int x = 0; x < w; ++x) {
            const uint32_t c = in[x];
            sumA[x] += c >> 24;
            sumR[x] += (c >> 16) & 0xFFu;
            sumG[x] += (c >> 8) & 0xFFu;
            sumB[x] += c & 0xFFu;
        }
    }
    for (int y = 0; y < h; ++y) {
        uint32_t* out = dst + static_cast<size_t>(y) * stride;
        const uint32_t* leaving = row(y - r);
        const uint32_t* coming = row(y + r + 1);
        for (int x = 0; x < w; ++x) {
            out[x] = ((sumA[x] * inv) >> 24) << 24 | ((sumR[x] * inv) >> 24) << 16 |
                     ((sumG[x] * inv) >> 24) << 8 | ((sumB[x] * inv) >> 24);
            const uint32_t a = leaving[x], b = coming[x];
            sumA[x] += (b >> 24) - (a >> 24);
            sumR[x] += ((b >> 16) & 0xFFu) - ((a >> 16) & 0xFFu);
            sumG[x] += ((b >> 8) & 0xFFu) - ((a >> 8) & 0xFFu);
            sumB[x] += (b & 0xFFu) - (a & 0xFFu);
        }
    }
}

}  // namespace

CWarpEffect::CWarpEffect(const EffectInfo& info, int nWidth, int nHeight)
    : m_info(info), m_nWidth(nWidth), m_nHeight(nHeight) {
    if (info.kind == Kind::WhirlPool) {
        // Indexed by half the distance from the centre in half pixels, |2x + 1 - width| / 2 (and
        // the same for y), which pixels mirrored about the centre share.
        m_nRadiusStride = nWidth / 2 + 1;
        const int rows = nHeight / 2 + 1;
        m_vecRadius.resize(static_cast<size_t>(m_nRadiusStride) * rows);
        for (int j = 0; j < rows; ++j) {
            const double dy = j + (nHeight % 2 == 0 ? 0.5 : 0.0);
            for (int i = 0; i < m_nRadiusStride; ++i) {
                const double dx = i + (nWidth % 2 == 0 ? 0.5 : 0.0);
                m_vecRadius[static_cast<size_t>(j) * m_nRadiusStride + i] =
                    static_cast<uint16_t>(static_cast<float>(std::sqrt(dx * dx + dy * dy)));
            }
        }
    }
    if (info.kind == Kind::Blur) m_vecScratch.resize(static_cast<size_t>(nWidth) * nHeight);
}

int CWarpEffect::FrameCount() const {
    switch (m_info.kind) {
        case Kind::WhirlPool: return 24;
        case Kind::Wave: return 24;
        case Kind::Curtain: return 20;
        default: return 18;
    }
}

void CWarpEffect::Render(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    switch (m_info.kind) {
        case Kind::Zoom: RenderZoom(p, from, to, out); break;
        case Kind::Shrink: RenderShrink(p, from, to, out); break;
        case Kind::Funnel: RenderFunnel(p, from, to, out); break;
        case Kind::WhirlPool: RenderWhirlPool(p, from, to, out); break;
        case Kind::Wave: RenderWave(p, from, to, out); break;
        case Kind::ZoomBlur: RenderZoomBlur(p, from, to, out); break;
        case Kind::Curtain: RenderCurtain(p, from, to, out); break;
        default: RenderBlur(p, from, to, out); break;
    }
}

void CWarpEffect::RenderZoom(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // The new picture grows out of the middle.
    const double s = motion::EaseOut(p);
    Copy(out, from);
    DrawScaled(out, to, s, s, m_nWidth / 2.0, m_nHeight / 2.0, Weight(2.0 * p));
}

void CWarpEffect::RenderShrink(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // The new picture starts too big and faint and shrinks into place, like something landing.
    const double pos = motion::EaseOut(p);
    const double s = 1.0 + 2.0 * (1.0 - pos);
    Copy(out, from);
    DrawScaled(out, to, s, s, m_nWidth / 2.0, m_nHeight / 2.0, Weight(pos));
}

void CWarpEffect::RenderFunnel(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // The new picture pours out of a funnel: narrow at the bottom, opening wider toward the top,
    // until every row has its full width.
    const double pos = motion::EaseInOut(p);
    const uint32_t alpha = Weight(3.0 * pos);
    const double cx = m_nWidth / 2.0;
    Copy(out, from);
    ForRows(m_nHeight, [&](int r0, int r1) {
        for (int y = r0; y < r1; ++y) {
            const double v = (y + 0.5) / m_nHeight;
            const double s = std::min(1.0, pos * (1.0 + 2.5 * (1.0 - v)) + 0.02);
            const double half = s * m_nWidth / 2.0;
            const int x0 = std::max(0, static_cast<int>(std::floor(cx - half)));
            const int x1 = std::min(m_nWidth, static_cast<int>(std::ceil(cx + half)));
            uint32_t* row = out.Row(y);
            // Where both neighbours of the sample lie inside the row, runs of pixels go to the
            // vectorised sampler (one row, so its stride is 0); at the ends SampleRow takes over.
            int32_t fx[kRunMax], fy[kRunMax] = {};
            for (int x = x0; x < x1;) {
                int n = 0;
                for (; n < kRunMax && x + n < x1; ++n) {
                    const double at = cx + (x + n + 0.5 - cx) / s - 0.5;
                    if (!(at >= 0.0 && at < m_nWidth - 1)) break;
                    const double fl = std::floor(at);
                    fx[n] = static_cast<int32_t>(fl) * 256 + static_cast<int32_t>((at - fl) * 256.0);
                }
                if (n > 0) {
                    SampleShadeOver(to.Row(y), 0, fx, fy, n, 256, alpha, row + x, row + x);
                    x += n;
                    continue;
                }
                const uint32_t c = SampleRow(to, y, cx + (x + 0.5 - cx) / s);
                row[x] = Over(Scale(c, alpha), row[x]);
                ++x;
            }
        }
    });
}

void CWarpEffect::RenderWhirlPool(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // The old picture is drawn into a whirlpool and fades; the new one unwinds out of it. The
    // turn depends on the distance from the centre only, so it is tabled per whole pixel of
    // radius; the arithmetic is fixed-point (turns times 65536, positions in 1/256 pixel).
    // Positions are clamped to [0, size - 1] texels, so rounding to the nearest stays inside.
    const double pos = motion::EaseInOut(p);
    const double maxR = std::hypot(m_nWidth / 2.0, m_nHeight / 2.0) + 1.0;
    const int buckets = static_cast<int>(maxR) + 2;
    std::vector<int32_t> turnOld(2 * static_cast<size_t>(buckets)), turnNew(2 * static_cast<size_t>(buckets));
    for (int r = 0; r < buckets; ++r) {
        const double fall = 1.0 - std::min(1.0, r / maxR);
        const double twist = 2.5 * kPi * fall * fall;
        turnOld[2 * r] = static_cast<int32_t>(std::lround(65536.0 * std::cos(twist * pos)));
        turnOld[2 * r + 1] = static_cast<int32_t>(std::lround(65536.0 * std::sin(twist * pos)));
        turnNew[2 * r] = static_cast<int32_t>(std::lround(65536.0 * std::cos(-twist * (1.0 - pos))));
        turnNew[2 * r + 1] = static_cast<int32_t>(std::lround(65536.0 * std::sin(-twist * (1.0 - pos))));
    }
    const uint32_t w = Weight(pos);
    // Points turned past the picture's edge take the edge's colour, so the corners stay filled.
    const int32_t maxX = (m_nWidth - 1) * 256, maxY = (m_nHeight - 1) * 256;
    const int32_t baseX = m_nWidth * 128 - 128, baseY = m_nHeight * 128 - 128;
    auto sample = [&](const CPicture& pic, const int32_t* turn, int32_t dx2, int32_t dy2) {
        // d2 are offsets from the centre in half pixels: (d2 * turn) >> 9 is in 1/256 pixel.
        const int32_t fx = baseX + static_cast<int32_t>((int64_t{dx2} * turn[0] - int64_t{dy2} * turn[1]) >> 9);
        const int32_t fy = baseY + static_cast<int32_t>((int64_t{dx2} * turn[1] + int64_t{dy2} * turn[0]) >> 9);
        // Nearest texel: the swirl moves too fast for filtering to show, and it halves the cost.
        return pic.Row((std::clamp(fy, 0, maxY) + 128) >> 8)[(std::clamp(fx, 0, maxX) + 128) >> 8];
    };
    // Square blocks rather than whole rows: the turned samples of a block come from a small
    // region of each picture, which then stays in the cache.
    constexpr int kBlock = 32;
    // The runs take the sums in 32 bits, which frames up to 8192 pixels a side keep within range.
    const bool bRuns = std::max(m_nWidth, m_nHeight) <= 8192;
    ForRows(
        (m_nHeight + kBlock - 1) / kBlock,
        [&](int b0, int b1) {
            for (int by = b0 * kBlock; by < std::min(b1 * kBlock, m_nHeight); by += kBlock) {
                for (int bx = 0; bx < m_nWidth; bx += kBlock) {
                    const int yEnd = std::min(by + kBlock, m_nHeight), xEnd = std::min(bx + kBlock, m_nWidth);
                    for (int y = by; y < yEnd; ++y) {
                        uint32_t* row = out.Row(y);
                        const int32_t dy2 = 2 * y + 1 - m_nHeight;
                        const uint16_t* radius =
                            m_vecRadius.data() + static_cast<size_t>(std::abs(dy2) >> 1) * m_nRadiusStride;
                        if (bRuns) {
                            // The same sums in vectorised runs: the turns of the row's pixels looked up
                            // first, then the turned texels, then the mix.
                            const int n = xEnd - bx;
                            int32_t dx2[kBlock], cosOld[kBlock], sinOld[kBlock], cosNew[kBlock],
                                sinNew[kBlock];
                            uint32_t a[kBlock], b[kBlock];
                            for (int i = 0; i < n; ++i) {
                                dx2[i] = 2 * (bx + i) + 1 - m_nWidth;
                                const size_t r = 2 * static_cast<size_t>(radius[std::abs(dx2[i]) >> 1]);
                                cosOld[i] = turnOld[r];
                                sinOld[i] = turnOld[r + 1];
                                cosNew[i] = turnNew[r];
                                sinNew[i] = turnNew[r + 1];
                            }
                            if (w < 256) {
                                TurnedNearestRun(from.Data(), static_cast<size_t>(m_nWidth), baseX, baseY,
                                                 maxX, maxY, dx2, dy2, cosOld, sinOld, n,
                                                 w == 0 ? row + bx : a);
                            }
                            if (w > 0) {
                                TurnedNearestRun(to.Data(), static_cast<size_t>(m_nWidth), baseX, baseY, maxX,
                                                 maxY, dx2, dy2, cosNew, sinNew, n, w == 256 ? row + bx : b);
                            }
                            if (w > 0 && w < 256) LerpRun(a, b, w, static_cast<size_t>(n), row + bx);
                            continue;
                        }
                        for (int x = bx; x < xEnd; ++x) {
                            const int32_t dx2 = 2 * x + 1 - m_nWidth;
                            const size_t r = 2 * static_cast<size_t>(radius[std::abs(dx2) >> 1]);
                            const uint32_t a = w < 256 ? sample(from, &turnOld[r], dx2, dy2) : 0;
                            const uint32_t b = w > 0 ? sample(to, &turnNew[r], dx2, dy2) : 0;
                            row[x] = Lerp(a, b, w);
                        }
                    }
                }
            }
        },
        1);
}

void CWarpEffect::RenderWave(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // Rows ripple sideways like a reflection on water: the old picture's ripples grow as it
    // fades, the new one's calm down as it appears.
    const double pos = motion::EaseInOut(p);
    const double amplitude = 0.06 * m_nWidth;
    const double wavelength = std::max(24.0, m_nHeight / 5.0);
    const uint32_t w = Weight(pos);
    // A row moves as a whole, so one shift (whole pixels and a blend weight) serves the row;
    // pixels shifted in from past the ends repeat the end pixels.
    auto shifted = [&](const uint32_t* src, int x, int whole, uint32_t frac) {
        const int a = std::clamp(x + whole, 0, m_nWidth - 1), b = std::clamp(x + whole + 1, 0, m_nWidth - 1);
        return Lerp(src[a], src[b], frac);
    };
    ForRows(m_nHeight, [&](int r0, int r1) {
        for (int y = r0; y < r1; ++y) {
            const double phase = std::sin(2.0 * kPi * (y / wavelength + 2.0 * p));
            const double shiftOld = -amplitude * pos * phase;
            const double shiftNew = amplitude * (1.0 - pos) * phase;
            const double floorOld = std::floor(shiftOld), floorNew = std::floor(shiftNew);
            const int wholeOld = static_cast<int>(floorOld), wholeNew = static_cast<int>(floorNew);
            const uint32_t fracOld = Weight(shiftOld - floorOld), fracNew = Weight(shiftNew - floorNew);
            const uint32_t* f = from.Row(y);
            const uint32_t* t = to.Row(y);
            uint32_t* row = out.Row(y);
            for (int x = 0; x < m_nWidth; ++x) {
                row[x] = Lerp(shifted(f, x, wholeOld, fracOld), shifted(t, x, wholeNew, fracNew), w);
            }
        }
    });
}

void CWarpEffect::RenderZoomBlur(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // The new picture rushes in from the middle, streaked along its rays: each pixel averages a
    // few nearest samples taken at slightly different zooms.
    constexpr int kTaps = 5;
    const double pos = motion::EaseOut(p);
    const double scale = 0.35 + 0.65 * pos;
    const double streak = 0.35 * (1.0 - pos);
    const uint32_t alpha = Weight(1.6 * p);
    const double cx = m_nWidth / 2.0;
    const double cy = m_nHeight / 2.0;
    double inverse[kTaps];
    for (int j = 0; j < kTaps; ++j) inverse[j] = 1.0 / (scale * (1.0 - streak * j / (kTaps - 1)));
    Copy(out, from);
    ForRows(m_nHeight, [&](int r0, int r1) {
        for (int y = r0; y < r1; ++y) {
            const uint32_t* rows[kTaps];
            int64_t fx[kTaps], step[kTaps];
            for (int j = 0; j < kTaps; ++j) {
                const int sy = static_cast<int>(std::floor(cy + (y + 0.5 - cy) * inverse[j]));
                rows[j] = (sy >= 0 && sy < m_nHeight) ? to.Row(sy) : nullptr;
                fx[j] = static_cast<int64_t>(std::floor((cx + (0.5 - cx) * inverse[j]) * 65536.0));
                step[j] = static_cast<int64_t>(inverse[j] * 65536.0);
            }
            uint32_t* row = out.Row(y);
            for (int x = 0; x < m_nWidth; ++x) {
                uint32_t rb = 0, ag = 0;
                for (int j = 0; j < kTaps; ++j) {
                    const int64_t sx = fx[j] >> 16;
                    fx[j] += step[j];
                    if (rows[j] == nullptr || sx < 0 || sx >= m_nWidth) continue;
                    const uint32_t c = rows[j][sx];
                    rb += c & 0x00FF00FFu;
                    ag += (c >> 8) & 0x00FF00FFu;
                }
                // Each 16-bit lane holds a sum of kTaps bytes; divide both lanes at once.
                constexpr uint32_t kInv = (65536u + kTaps - 1) / kTaps;
                const uint32_t mean =
                    ((((rb & 0xFFFFu) * kInv) >> 16) | ((((rb >> 16) * kInv) >> 16) << 16)) |
                    (((((ag & 0xFFFFu) * kInv) >> 16) | ((((ag >> 16) * kInv) >> 16) << 16)) << 8);
                row[x] = Over(Scale(mean, alpha), row[x]);
            }
        }
    });
}

void CWarpEffect::RenderCurtain(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // Two halves of the new picture are drawn in from the sides like stage curtains, gathered in
    // folds that smooth out as they close.
    const double pos = motion::EaseInOut(p);
    const double half = m_nWidth / 2.0;
    const double reach = std::max(pos * half, 0.5);
    const double foldWidth = std::max(16.0, m_nWidth / 12.0);
    const double depth = 0.6 * (1.0 - pos);
    std::vector<double> texX(static_cast<size_t>(m_nWidth), -1.0);
    std::vector<uint32_t> shade(static_cast<size_t>(m_nWidth), 256);
    for (int x = 0; x < m_nWidth; ++x) {
        const bool bLeft = x + 0.5 < half;
        const double fromEdge = bLeft ? x + 0.5 : m_nWidth - x - 0.5;
        if (fromEdge > reach) continue;
        const double texOffset = fromEdge * half / reach;
        texX[static_cast<size_t>(x)] = bLeft ? texOffset : m_nWidth - texOffset;
        const double ripple = 0.5 + 0.5 * std::cos(2.0 * kPi * texOffset / foldWidth);
        shade[static_cast<size_t>(x)] = Weight(1.0 - depth * ripple);
    }
    Copy(out, from);
    ForRows(m_nHeight, [&](int r0, int r1) {
        for (int y = r0; y < r1; ++y) {
            uint32_t* row = out.Row(y);
            for (int x = 0; x < m_nWidth; ++x) {
                const double tx = texX[static_cast<size_t>(x)];
                if (tx < 0.0) continue;
                row[x] = Over(Shade(SampleRow(to, y, tx), shade[static_cast<size_t>(x)]), row[x]);
            }
        }
    });
}

void CWarpEffect::RenderBlur(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // The old picture goes out of focus, the pictures cross over, and the new one comes into focus.
    Blend(out, from, to, Weight(motion::EaseInOut(p)));
    const int r = static_cast<int>(std::lround(0.04 * std::max(m_nWidth, m_nHeight) * std::sin(kPi * p)));
    if (r > 0) BoxBlur(out, r);
}

void CWarpEffect::BoxBlur(const FrameTarget& out, int r) {
    ForRows(m_nHeight, [&](int r0, int r1) {
        for (int y = r0; y < r1; ++y) {
            BlurLine(out.Row(y), m_vecScratch.data() + static_cast<size_t>(y) * m_nWidth, m_nWidth, 1, r);
        }
    });
    // The column pass walks down the rows; bands of columns, each with sums of its own, go to the
    // row workers side by side.
    constexpr int kColumns = 64;
    const int bands = (m_nWidth + kColumns - 1) / kColumns;
    m_vecColumnSums.resize(4 * static_cast<size_t>(bands) * kColumns);
    ForRows(
        bands,
        [&](int b0, int b1) {
            const int x0 = b0 * kColumns, x1 = std::min(m_nWidth, b1 * kColumns);
            BlurColumns(m_vecScratch.data() + x0, out.pPixels + x0, x1 - x0, m_nWidth, m_nHeight, r,
                        m_vecColumnSums.data() + 4 * static_cast<size_t>(x0));
        },
        1);
}

}  // namespace effects
