#include "effects/QuadRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "effects/Pixel.h"
#include "effects/PixelRuns.h"
#include "effects/RowWorkers.h"

namespace effects {

Vec3 TurnVector(Vec3 v, double angle, bool bVertical) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    if (bVertical) return {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

Vec3 Turn(Vec3 point, Vec3 pivot, double angle, bool bVertical) {
    return pivot + TurnVector(point - pivot, angle, bVertical);
}

Quad FlatQuad(const CPicture& pic, double x, double y, double w, double h) {
    Quad q;
    q.origin = {x, y, 0};
    q.u = {w, 0, 0};
    q.v = {0, h, 0};
    q.pPicture = &pic;
    q.dTexX = x;
    q.dTexY = y;
    q.dTexW = w;
    q.dTexH = h;
    return q;
}

// The ray through frame pixel x of a row has direction (X, Y, D) with X = x + 0.5 - cx. Along
// a row every dot product with it is linear in X, so per quad and row the hit distance is
// t = k / (dA X + dB) and the texel is base + t * (gA X + gB).
struct CQuadRenderer::Prepared {
    const Quad* pQuad = nullptr;
    Vec3 n;                 // u x v
    double k = 0;           // (origin - camera) . n
    double au = 0, av = 0;  // (camera - origin) . u and . v
    double uu = 0, vv = 0;  // |u|^2, |v|^2
    double texBaseX = 0, texBaseY = 0;
    Vec3 gx, gy;            // u * texW / uu, v * texH / vv
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // frame pixels that may be hit
};

namespace {

// Narrows [lo, hi] to where a * X + b >= 0. False when nothing is left.
bool Constrain(double a, double b, double& lo, double& hi) {
    if (std::fabs(a) < 1e-12) return b >= 0;
    const double root = -b / a;
    if (a > 0) {
        lo = std::max(lo, root);
    } else {
        hi = std::min(hi, root);
    }
    return lo <= hi;
}

}  // namespace

CQuadRenderer::CQuadRenderer(int nWidth, int nHeight, double dCameraDistance)
    : m_nWidth(nWidth), m_nHeight(nHeight), m_dDistance(dCameraDistance), m_dCx(nWidth / 2.0), m_dCy(nHeight / 2.0) {}

void CQuadRenderer::SetViewCentre(double x, double y) {
    m_dCx = x;
    m_dCy = y;
}

bool CQuadRenderer::Prepare(const Quad& quad, Prepared& prep) const {
    if (quad.pPicture == nullptr || quad.pPicture->Empty()) return false;
    const Vec3 camera{m_dCx, m_dCy, -m_dDistance};
    prep.pQuad = &quad;
    prep.n = Cross(quad.u, quad.v);
    prep.k = Dot(quad.origin - camera, prep.n);
    if (quad.bCullBack && prep.k <= 0) return false;
    if (std::fabs(prep.k) < 1e-9) return false;  // seen edge-on
    prep.au = Dot(camera - quad.origin, quad.u);
    prep.av = Dot(camera - quad.origin, quad.v);
    prep.uu = Dot(quad.u, quad.u);
    prep.vv = Dot(quad.v, quad.v);
    if (prep.uu <= 0 || prep.vv <= 0) return false;
    prep.texBaseX = quad.dTexX + quad.dTexW * prep.au / prep.uu;
    prep.texBaseY = quad.dTexY + quad.dTexH * prep.av / prep.vv;
    prep.gx = quad.u * (quad.dTexW / prep.uu);
    prep.gy = quad.v * (quad.dTexH / prep.vv);

    // Rows the corners span; a corner at or behind the camera makes every row count.
    prep.x0 = 0;
    prep.y0 = 0;
    prep.x1 = m_nWidth;
    prep.y1 = m_nHeight;
    double minY = std::numeric_limits<double>::max(), maxY = -minY;
    const Vec3 corners[4] = {quad.origin, quad.origin + quad.u, quad.origin + quad.v, quad.origin + quad.u + quad.v};
    for (const Vec3& c : corners) {
        const double depth = c.z + m_dDistance;
        if (depth <= 1e-6) return true;
        const double sy = camera.y + (c.y - camera.y) * m_dDistance / depth;
        minY = std::min(minY, sy);
        maxY = std::max(maxY, sy);
    }
    prep.y0 = std::max(0, static_cast<int>(std::floor(minY)) - 1);
    prep.y1 = std::min(m_nHeight, static_cast<int>(std::ceil(maxY)) + 1);
    return prep.y0 < prep.y1;
}

bool CQuadRenderer::RowSpan(const Prepared& prep, double dy, int& x0, int& x1) const {
    const Quad& q = *prep.pQuad;
    const double sgn = prep.k > 0 ? 1.0 : -1.0;
    const double dA = prep.n.x, dB = prep.n.y * dy + prep.n.z * m_dDistance;
    const double uA = q.u.x, uB = q.u.y * dy + q.u.z * m_dDistance;
    const double vA = q.v.x, vB = q.v.y * dy + q.v.z * m_dDistance;
    double lo = -m_dCx - 1.0, hi = m_nWidth - m_dCx + 1.0;
    // In front of the camera, then 0 <= s <= 1 and 0 <= r <= 1, all multiplied by |denominator|.
    if (!Constrain(sgn * dA, sgn * dB, lo, hi)) return false;
    const double sA = prep.au * dA + prep.k * uA, sB = prep.au * dB + prep.k * uB;
    if (!Constrain(sgn * sA, sgn * sB, lo, hi)) return false;
    if (!Constrain(sgn * (prep.uu * dA - sA), sgn * (prep.uu * dB - sB), lo, hi)) return false;
    const double rA = prep.av * dA + prep.k * vA, rB = prep.av * dB + prep.k * vB;
    if (!Constrain(sgn * rA, sgn * rB, lo, hi)) return false;
    if (!Constrain(sgn * (prep.vv * dA - rA), sgn * (prep.vv * dB - rB), lo, hi)) return false;
    x0 = std::max(prep.x0, static_cast<int>(std::ceil(lo + m_dCx - 0.5)) - 1);
    x1 = std::min(prep.x1, static_cast<int>(std::floor(hi + m_dCx - 0.5)) + 2);
    return x0 < x1;
}

void CQuadRenderer::DrawRow(const Prepared& prep, int y, const CRowSpan* spans, size_t count, size_t self,
                            uint32_t* row, const uint32_t* under, float* depth) const {
    // 1/t is linear along the row, so it serves as an exact depth (larger is nearer). Texels are
    // computed exactly every kStep pixels and interpolated between, as perspective texture
    // mappers do; the error stays far below a pixel at these sizes.
    constexpr int kStep = 16;
    const Quad& q = *prep.pQuad;
    const CPicture& pic = *q.pPicture;
    const CRowSpan& span = spans[self];
    const double dy = y + 0.5 - m_dCy;
    const double dA = prep.n.x, dB = prep.n.y * dy + prep.n.z * m_dDistance;
    const double xA = prep.gx.x, xB = prep.gx.y * dy + prep.gx.z * m_dDistance;
    const double yA = prep.gy.x, yB = prep.gy.y * dy + prep.gy.z * m_dDistance;
    const double limitX = pic.Width() + 2.0, limitY = pic.Height() + 2.0;
    // Texel of pixel x in 1/256 units from the texel centres, as SampleFixed takes them; false
    // when the ray misses (behind the camera, or far outside the picture).
    auto texel = [&](int x, double& fx, double& fy) {
        const double dx = x + 0.5 - m_dCx;
        const double denom = dA * dx + dB;
        if (denom * prep.k <= 0) return false;
        const double t = prep.k / denom;
        const double tx = prep.texBaseX + t * (xA * dx + xB);
        const double ty = prep.texBaseY + t * (yA * dx + yB);
        if (!(tx > -2.0 && ty > -2.0 && tx < limitX && ty < limitY)) return false;
        fx = (tx - 0.5) * 256.0;
        fy = (ty - 0.5) * 256.0;
        return true;
    };
    const double invK = 1.0 / prep.k;
    // One pixel; with bDepth only where it is nearer than what another quad drew there. Where no
    // other quad's span reaches, every ray that hits is the nearest, and the depth is not kept.
    auto put = [&](auto bDepth, int x, double fx, double fy) {
        if constexpr (decltype(bDepth)::value) {
            const float inv = static_cast<float>((dA * (x + 0.5 - m_dCx) + dB) * invK);
            if (inv <= depth[x]) return;
            depth[x] = inv;
        }
        uint32_t c = pic.SampleFixed(static_cast<int>(fx), static_cast<int>(fy));
        if (q.nShade < 256) c = Shade(c, q.nShade);
        row[x] = Over(c, under[x]);
    };
    auto chunk = [&](auto bDepth, int s0, int s1) {
        double fx0 = 0, fy0 = 0, fx1 = 0, fy1 = 0;
        const bool bStart = texel(s0, fx0, fy0);
        const bool bEnd = texel(s1 - 1, fx1, fy1);
        if (!bStart || !bEnd) {
            // A span cut by the picture's edge or the horizon: exact texels for each pixel.
            for (int x = s0; x < s1; ++x) {
                double fx = 0, fy = 0;
                if (texel(x, fx, fy)) put(bDepth, x, fx, fy);
            }
            return;
        }
        const int n = s1 - s0;
        const double stepX = n > 1 ? (fx1 - fx0) / (n - 1) : 0.0;
        const double stepY = n > 1 ? (fy1 - fy0) / (n - 1) : 0.0;
        if constexpr (!decltype(bDepth)::value) {
            // The texels move linearly along the chunk, so when both ends' 2 x 2 blocks lie inside
            // the picture every block between does, and the chunk runs as one vectorised run.
            int32_t fx[kStep], fy[kStep];
            for (int i = 0; i < n; ++i) {
                fx[i] = static_cast<int32_t>(fx0 + stepX * i);
                fy[i] = static_cast<int32_t>(fy0 + stepY * i);
            }
            const auto inside = [&](int i) {
                const int x = fx[i] >> 8, y = fy[i] >> 8;
                return x >= 0 && y >= 0 && x + 1 < pic.Width() && y + 1 < pic.Height();
            };
            if (inside(0) && inside(n - 1)) {
                SampleShadeOver(pic.Data(), static_cast<size_t>(pic.Width()), fx, fy, n, q.nShade, 256,
                                under + s0, row + s0);
                return;
            }
        }
        for (int i = 0; i < n; ++i) put(bDepth, s0 + i, fx0 + stepX * i, fy0 + stepY * i);
    };
    for (int s0 = span.x0; s0 < span.x1; s0 += kStep) {
        const int s1 = std::min(s0 + kStep, span.x1);
        // A chunk that another quad's span reaches is drawn with depth; the others need none.
        bool bContested = false;
        for (size_t j = 0; j < count; ++j) bContested |= j != self && spans[j].x0 < s1 && spans[j].x1 > s0;
        if (bContested) {
            chunk(std::true_type{}, s0, s1);
        } else {
            chunk(std::false_type{}, s0, s1);
        }
    }
}

void CQuadRenderer::Draw(const std::vector<Quad>& quads, const FrameTarget& out) const {
    std::vector<Prepared> prepared;
    int ry0 = 0, ry1 = 0;
    if (!PrepareAll(quads, 0, m_nHeight, prepared, ry0, ry1)) return;
    // Rows are independent: each band of rows keeps its own copy of what lies under the quads,
    // depths and spans.
    ForRows(ry1 - ry0, [&](int b0, int b1) { DrawRows(prepared, ry0 + b0, ry0 + b1, out); });
}

void CQuadRenderer::DrawBand(const std::vector<Quad>& quads, const FrameTarget& out, int nRow0,
                             int nRow1) const {
    std::vector<Prepared> prepared;
    int ry0 = 0, ry1 = 0;
    if (PrepareAll(quads, nRow0, nRow1, prepared, ry0, ry1)) DrawRows(prepared, ry0, ry1, out);
}

bool CQuadRenderer::PrepareAll(const std::vector<Quad>& quads, int nRow0, int nRow1,
                               std::vector<Prepared>& prepared, int& ry0, int& ry1) const {
    prepared.reserve(quads.size());
    ry0 = nRow1;
    ry1 = nRow0;
    for (const Quad& quad : quads) {
        Prepared prep;
        if (!Prepare(quad, prep) || prep.y1 <= nRow0 || prep.y0 >= nRow1) continue;
        prepared.push_back(prep);
        ry0 = std::min(ry0, std::max(prep.y0, nRow0));
        ry1 = std::max(ry1, std::min(prep.y1, nRow1));
    }
    return ry0 < ry1;
}

void CQuadRenderer::DrawRows(const std::vector<Prepared>& prepared, int y0, int y1,
                             const FrameTarget& out) const {
    std::vector<uint32_t> under(static_cast<size_t>(m_nWidth));
    std::vector<float> depth(static_cast<size_t>(m_nWidth));
    std::vector<CRowSpan> spans(prepared.size());
    for (int y = y0; y < y1; ++y) DrawRowOfAll(prepared, y, spans, under, depth, out);
}

void CQuadRenderer::DrawRowOfAll(const std::vector<Prepared>& prepared, int y, std::vector<CRowSpan>& spans,
                                 std::vector<uint32_t>& under, std::vector<float>& depth,
                                 const FrameTarget& out) const {
    const double dy = y + 0.5 - m_dCy;
    size_t count = 0;
    for (size_t i = 0; i < prepared.size(); ++i) {
        const Prepared& prep = prepared[i];
        CRowSpan& span = spans[count];
        if (y < prep.y0 || y >= prep.y1 || !RowSpan(prep, dy, span.x0, span.x1)) continue;
        span.index = i;
        ++count;
    }
    if (count == 0) return;
    // Where spans overlap, the nearest quad wins by depth (usually nowhere, or the few pixels
    // where two faces meet).
    bool bOverlap = false;
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = i + 1; j < count; ++j)
            bOverlap |= spans[i].x0 < spans[j].x1 && spans[j].x0 < spans[i].x1;
    }
    // What lies under the quads, and no depth yet; only needed on rows something hits. Where no
    // spans overlap, each pixel is drawn once, so the row itself is what lies under it.
    uint32_t* row = out.Row(y);
    const uint32_t* below = row;
    if (bOverlap) {
        std::copy(row, row + m_nWidth, under.begin());
        std::fill(depth.begin(), depth.end(), 0.0f);
        below = under.data();
    }
    for (size_t i = 0; i < count; ++i)
        DrawRow(prepared[spans[i].index], y, spans.data(), count, i, row, below, depth.data());
}

}  // namespace effects
