#include "effects/MaskEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/Blit.h"
#include "effects/Motion.h"
#include "effects/Pixel.h"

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
    const size_t n = static_cast<size_t>(m_nWidth) * m_nHeight;
    const bool bFirstHalf = p < 0.5;
    const uint32_t w = Weight(bFirstHalf ? 2.0 * p : 2.0 * p - 1.0);
    const CPicture& pic = bFirstHalf ? from : to;
    for (size_t i = 0; i < n; ++i) {
        out.pPixels[i] = bFirstHalf ? Lerp(pic.Data()[i], kOpaqueBlack, w) : Lerp(kOpaqueBlack, pic.Data()[i], w);
    }
}

void CMaskEffect::RenderDissolve(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    const uint32_t limit = static_cast<uint32_t>(p * 65536.0);
    const size_t n = static_cast<size_t>(m_nWidth) * m_nHeight;
    for (size_t i = 0; i < n; ++i) out.pPixels[i] = m_vecRank[i] < limit ? to.Data()[i] : from.Data()[i];
}

void CMaskEffect::RenderNoise(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // Television static swells and dies away; under it the picture changes pixel by pixel.
    const uint32_t noise = Weight(0.85 * std::sin(motion::kPi * p));
    const uint32_t limit = static_cast<uint32_t>(p * 256.0);
    uint32_t s = m_nNoiseSeed = Hash(m_nNoiseSeed + 1u) | 1u;
    const size_t n = static_cast<size_t>(m_nWidth) * m_nHeight;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t r = XorShift(s);
        const uint32_t base = (r & 0xFFu) < limit ? to.Data()[i] : from.Data()[i];
        out.pPixels[i] = Lerp(base, Grey((r >> 8) & 0xFFu), noise);
    }
}

void CMaskEffect::RenderBlinds(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // Slats of kBlindsSize pixels, each opening from its leading edge.
    const double open = motion::EaseInOut(p) * kBlindsSize;
    const bool bRows = m_info.side == Side::Top;
    for (int y = 0; y < m_nHeight; ++y) {
        const uint32_t* f = from.Row(y);
        const uint32_t* t = to.Row(y);
        uint32_t* o = out.Row(y);
        const uint32_t wRow = EdgeWeight(open - (y % kBlindsSize) - 0.5);
        for (int x = 0; x < m_nWidth; ++x) {
            const uint32_t w = bRows ? wRow : EdgeWeight(open - (x % kBlindsSize) - 0.5);
            o[x] = Lerp(f[x], t[x], w);
        }
    }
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
    for (int y = 0; y < m_nHeight; ++y) {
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
}

void CMaskEffect::RenderAngular(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    const bool bClock = m_info.kind == Kind::ClockWipe;
    const double eased = motion::EaseInOut(p);
    // Pinwheel: eight blades that widen while the wheel turns a quarter.
    constexpr int kBlades = 8;
    const double sector = bClock ? kTwoPi : kTwoPi / kBlades;
    const double sweep = eased * sector;
    const double turn = bClock ? 0.0 : eased * motion::kPi / 2.0;
    const size_t n = static_cast<size_t>(m_nWidth) * m_nHeight;
    for (size_t i = 0; i < n; ++i) {
        double a = m_vecAngle[i] - turn;
        if (a < 0) a += kTwoPi;
        if (!bClock) a -= sector * std::floor(a / sector);
        const double r = m_vecRadius[i];
        // Soft on both edges of the revealed wedge, about a pixel wide at every radius.
        const double d = std::min(sweep - a, a) * r;
        const uint32_t w = (sweep >= sector) ? 256 : EdgeWeight(d);
        out.pPixels[i] = Lerp(from.Data()[i], to.Data()[i], w);
    }
}

}  // namespace effects
