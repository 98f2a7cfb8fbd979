#include "effects/MaskEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/Blit.h"
#include "effects/Motion.h"
#include "effects/Pixel.h"
#include "effects/PixelRuns.h"
#include "effects/RowWorkers.h"

namespace effects {

namespace {

constexpr int kBlindsSize = 40;
constexpr double kTwoPi = 2.0 * motion::kPi;

// A well-mixed 32-bit hash, for per-pixel randomness that does not depend on call order.
uint32_t Hash(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

uint32_t XorShift(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// atan2 to about a thousandth of a radian, several times faster than the library's: plenty for
// the edge of a wipe, and it keeps the table cheap to build.
float FastAtan2(float y, float x) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float big = std::max(ax, ay);
    if (big == 0.0f) return 0.0f;
    const float z = std::min(ax, ay) / big;
    float a = z * (0.7853982f - (z - 1.0f) * (0.2447f + 0.0663f * z));
    if (ay > ax) a = 1.5707963f - a;
    if (x < 0.0f) a = 3.1415927f - a;
    return y < 0.0f ? -a : a;
}

// Edge weight of a pixel whose signed distance inside the revealed area is d pixels.
inline uint32_t EdgeWeight(double d) { return Weight(d + 0.5); }

}  // namespace

CMaskEffect::CMaskEffect(const EffectInfo& info, int nWidth, int nHeight)
    : m_info(info), m_nWidth(nWidth), m_nHeight(nHeight) {
    if (info.kind == Kind::Dissolve) {
        m_vecRank.resize(static_cast<size_t>(nWidth) * nHeight);
        for (size_t i = 0; i < m_vecRank.size(); ++i) {
            m_vecRank[i] = static_cast<uint16_t>(Hash(static_cast<uint32_t>(i) * 2654435761u + 12345u) >> 16);
        }
    }
    if (info.kind == Kind::ClockWipe || info.kind == Kind::PinWheel) MakeAngleTable();
    if (info.kind == Kind::Noise) MakeNoiseJump();
}

void CMaskEffect::MakeAngleTable() {
    const size_t n = static_cast<size_t>(m_nWidth) * m_nHeight;
    m_vecAngle.resize(n);
    m_vecRadius.resize(n);
    const double cx = m_nWidth / 2.0;
    const double cy = m_nHeight / 2.0;
    for (int y = 0; y < m_nHeight; ++y) {
        for (int x = 0; x < m_nWidth; ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            float a = FastAtan2(static_cast<float>(dx), static_cast<float>(-dy));  // 0 up, clockwise (y down)
            if (a < 0) a += static_cast<float>(kTwoPi);
            const size_t i = static_cast<size_t>(y) * m_nWidth + x;
            m_vecAngle[i] = a;
            m_vecRadius[i] = static_cast<float>(std::max(std::sqrt(dx * dx + dy * dy), 1.0));
        }
    }
}

void CMaskEffect::MakeNoiseJump() {
    // The generator is linear over bits: the state one band later is the sum (exclusive or) of
    // what each bit of the state alone becomes, tabled here once.
    const size_t steps = static_cast<size_t>(kNoiseRows) * static_cast<size_t>(std::max(m_nWidth, 0));
    for (int bit = 0; bit < 32; ++bit) {
        uint32_t s = 1u << bit;
        for (size_t i = 0; i < steps; ++i) XorShift(s);
        m_aNoiseJump[bit] = s;
    }
}

uint32_t CMaskEffect::JumpNoise(uint32_t s) const {
    uint32_t jumped = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if ((s >> bit) & 1u) jumped ^= m_aNoiseJump[bit];
    }
    return jumped;
}

int CMaskEffect::FrameCount() const {
    switch (m_info.kind) {
        case Kind::Fade: return 16;
        case Kind::ColorFade: return 20;
        case Kind::Dissolve: return 20;
        case Kind::Noise: return 20;
        case Kind::ClockWipe: return 24;
        case Kind::PinWheel: return 24;
        default: return 18;
    }
}

void CMaskEffect::Render(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    switch (m_info.kind) {
        case Kind::Fade: RenderFade(p, from, to, out); break;
        case Kind::ColorFade: RenderColorFade(p, from, to, out); break;
        case Kind::Dissolve: RenderDissolve(p, from, to, out); break;
        case Kind::Noise: RenderNoise(p, from, to, out); break;
        case Kind::Blinds: RenderBlinds(p, from, to, out); break;
        case Kind::ClockWipe:
        case Kind::PinWheel: RenderAngular(p, from, to, out); break;
        default: RenderSweep(p, from, to, out); break;
    }
}

void CMaskEffect::RenderFade(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    Blend(out, from, to, Weight(p));
}

void CMaskEffect::RenderColorFade(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // Dips through black: the old picture darkens away, the new one rises out of the dark.
    const bool bFirstHalf = p < 0.5;
    const uint32_t w = Weight(bFirstHalf ? 2.0 * p : 2.0 * p - 1.0);
    const CPicture& pic = bFirstHalf ? from : to;
    // Black as a row of its own, so that the mix runs as a vectorised run.
    const std::vector<uint32_t> black(static_cast<size_t>(m_nWidth), kOpaqueBlack);
    ForRows(m_nHeight, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            if (bFirstHalf) {
                LerpRun(pic.Row(y), black.data(), w, black.size(), out.Row(y));
            } else {
                LerpRun(black.data(), pic.Row(y), w, black.size(), out.Row(y));
            }
        }
    });
}

void CMaskEffect::RenderDissolve(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    const uint32_t limit = static_cast<uint32_t>(p * 65536.0);
    ForRows(m_nHeight, [&](int y0, int y1) {
        const size_t i0 = static_cast<size_t>(y0) * m_nWidth, i1 = static_cast<size_t>(y1) * m_nWidth;
        for (size_t i = i0; i < i1; ++i)
            out.pPixels[i] = m_vecRank[i] < limit ? to.Data()[i] : from.Data()[i];
    });
}

void CMaskEffect::RenderNoise(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // Television static swells and dies away; under it the picture changes pixel by pixel.
    const uint32_t noise = Weight(0.85 * std::sin(motion::kPi * p));
    const uint32_t limit = static_cast<uint32_t>(p * 256.0);
    m_nNoiseSeed = Hash(m_nNoiseSeed + 1u) | 1u;
    // One sequence of random numbers runs through the frame; each band of kNoiseRows rows starts
    // where the sequence stands at its first pixel, reached by the jump table, so that the bands
    // can run at the same time.
    std::vector<uint32_t> starts(static_cast<size_t>((m_nHeight + kNoiseRows - 1) / kNoiseRows));
    if (starts.empty()) return;
    starts[0] = m_nNoiseSeed;
    for (size_t b = 1; b < starts.size(); ++b) starts[b] = JumpNoise(starts[b - 1]);
    ForRows(
        m_nHeight,
        [&](int y0, int y1) {
            uint32_t s = starts[static_cast<size_t>(y0 / kNoiseRows)];
            const size_t i0 = static_cast<size_t>(y0) * m_nWidth, i1 = static_cast<size_t>(y1) * m_nWidth;
            for (size_t i = i0; i < i1; ++i) {
                const uint32_t r = XorShift(s);
                const uint32_t base = (r & 0xFFu) < limit ? to.Data()[i] : from.Data()[i];
                out.pPixels[i] = Lerp(base, Grey((r >> 8) & 0xFFu), noise);
            }
        },
        kNoiseRows);
}

void CMaskEffect::RenderBlinds(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // Slats of kBlindsSize pixels, each opening from its leading edge.
    const double open = motion::EaseInOut(p) * kBlindsSize;
    const bool bRows = m_info.side == Side::Top;
    std::vector<uint32_t> columns(static_cast<size_t>(m_nWidth));
    for (int x = 0; x < m_nWidth; ++x)
        columns[static_cast<size_t>(x)] = EdgeWeight(open - (x % kBlindsSize) - 0.5);
    ForRows(m_nHeight, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            if (bRows) {
                LerpRun(from.Row(y), to.Row(y), EdgeWeight(open - (y % kBlindsSize) - 0.5), columns.size(),
                        out.Row(y));
            } else {
                LerpRunWeights(from.Row(y), to.Row(y), columns.data(), columns.size(), out.Row(y));
            }
        }
    });
}

double CMaskEffect::SweepCoordinate(int x, int y) const {
    switch (m_info.side) {
        case Side::Right: return m_nWidth - x - 0.5;
        case Side::Top: return y + 0.5;
        case Side::Bottom: return m_nHeight - y - 0.5;
        default: return x + 0.5;
    }
}

int CMaskEffect::SweepLength() const {
    return (m_info.side == Side::Top || m_info.side == Side::Bottom) ? m_nHeight : m_nWidth;
}

void CMaskEffect::RenderSweep(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    const bool bScan = m_info.kind == Kind::Scan;
    const double length = SweepLength();
    // Scan: a hard line with a glowing trail; gradual erase: a wide soft edge.
    const double soft = bScan ? 1.0 : std::max(0.35 * length, 1.0);
    const double glow = std::max(0.04 * length, 3.0);
    const double front = bScan ? motion::Linear(p) * (length + glow) : motion::EaseInOut(p) * (length + soft);
    ForRows(m_nHeight, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint32_t* f = from.Row(y);
            const uint32_t* t = to.Row(y);
            uint32_t* o = out.Row(y);
            for (int x = 0; x < m_nWidth; ++x) {
                const double behind = front - SweepCoordinate(x, y);  // > 0: the line has passed
                if (!bScan) {
                    o[x] = Lerp(f[x], t[x], Weight(behind / soft));
                    continue;
                }
                uint32_t c = Lerp(f[x], t[x], EdgeWeight(behind));
                if (behind > -1.0 && behind < glow) {
                    const double light = behind < 2.0 ? 0.9 : 0.6 * (1.0 - behind / glow);
                    c = Lerp(c, kOpaqueWhite, Weight(light));
                }
                o[x] = c;
            }
        }
    });
}

void CMaskEffect::RenderAngular(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    const bool bClock = m_info.kind == Kind::ClockWipe;
    const double eased = motion::EaseInOut(p);
    // Pinwheel: eight blades that widen while the wheel turns a quarter.
    constexpr int kBlades = 8;
    const double sector = bClock ? kTwoPi : kTwoPi / kBlades;
    const double sweep = eased * sector;
    const double turn = bClock ? 0.0 : eased * motion::kPi / 2.0;
    ForRows(m_nHeight, [&](int y0, int y1) {
        const size_t i0 = static_cast<size_t>(y0) * m_nWidth, i1 = static_cast<size_t>(y1) * m_nWidth;
        for (size_t i = i0; i < i1; ++i) {
            double a = m_vecAngle[i] - turn;
            if (a < 0) a += kTwoPi;
            if (!bClock) a -= sector * std::floor(a / sector);
            const double r = m_vecRadius[i];
            // Soft on both edges of the revealed wedge, about a pixel wide at every radius.
            const double d = std::min(sweep - a, a) * r;
            const uint32_t w = (sweep >= sector) ? 256 : EdgeWeight(d);
            out.pPixels[i] = Lerp(from.Data()[i], to.Data()[i], w);
        }
    });
}

}  // namespace effects
