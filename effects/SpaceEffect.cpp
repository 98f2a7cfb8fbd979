#include "effects/SpaceEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/Blit.h"
#include "effects/Motion.h"
#include "effects/Pixel.h"
#include "effects/RowWorkers.h"

namespace effects {

namespace {

constexpr double kPi = motion::kPi;
constexpr int kFoldStrips = 6;
constexpr int kPatchSize = 80;

}  // namespace

CSpaceEffect::CSpaceEffect(const EffectInfo& info, int nWidth, int nHeight)
    : m_info(info), m_nWidth(nWidth), m_nHeight(nHeight), m_renderer(nWidth, nHeight, 2.0 * std::max(nWidth, nHeight)) {}

int CSpaceEffect::FrameCount() const {
    switch (m_info.kind) {
        case Kind::Swing: return 30;
        case Kind::PatchFlip: return 24;
        case Kind::SpatialMotion:
        case Kind::SpatialRotate: return 24;
        default: return 20;
    }
}

bool CSpaceEffect::Vertical() const {
    return m_info.side == Side::Left || m_info.side == Side::Right || m_info.side == Side::None;
}

double CSpaceEffect::Length() const { return Vertical() ? m_nWidth : m_nHeight; }

int CSpaceEffect::Sign() const { return (m_info.side == Side::Right || m_info.side == Side::Bottom) ? -1 : 1; }

uint32_t CSpaceEffect::FaceShade(double angle) {
    return static_cast<uint32_t>(256.0 * (0.45 + 0.55 * std::max(std::cos(angle), 0.0)));
}

Quad CSpaceEffect::TurnedPicture(const CPicture& pic, Vec3 pivot, double angle, double dz) const {
    Quad q = FlatQuad(pic, 0, 0, m_nWidth, m_nHeight);
    const bool bVertical = Vertical();
    q.origin = Turn(q.origin, pivot, angle, bVertical) + Vec3{0, 0, dz};
    q.u = TurnVector(q.u, angle, bVertical);
    q.v = TurnVector(q.v, angle, bVertical);
    q.nShade = FaceShade(angle);
    return q;
}

void CSpaceEffect::Render(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    m_vecQuads.clear();
    const bool bOverOld = m_info.kind == Kind::SpatialRotate || m_info.kind == Kind::Door ||
                          m_info.kind == Kind::Swing || m_info.kind == Kind::Fold;
    if (bOverOld) {
        Copy(out, from);
    } else {
        Fill(out, kTransparent);
    }
    switch (m_info.kind) {
        case Kind::Flip: AddFlip(p, from, to); break;
        case Kind::Cube: AddSolid(p, kPi / 2.0, Length() / 2.0, from, to); break;
        case Kind::TriangularPrism: AddSolid(p, 2.0 * kPi / 3.0, Length() / (2.0 * std::sqrt(3.0)), from, to); break;
        case Kind::CubeInside: AddCubeInside(p, from, to); break;
        case Kind::SpatialMotion: AddSpatialMotion(p, from, to); break;
        case Kind::SpatialRotate: AddSpatialRotate(p, to); break;
        case Kind::Door: AddDoor(p, to); break;
        case Kind::Swing: AddSwing(p, to); break;
        case Kind::Fold: AddFold(p, to); break;
        default: DrawPatchFlip(p, from, to, out); break;
    }
    m_renderer.Draw(m_vecQuads, out);
}

void CSpaceEffect::AddFlip(double p, const CPicture& from, const CPicture& to) {
    // A card turning half a round about its middle: the old picture on its front, the new on its back.
    const double angle = kPi * motion::EaseInOut(p);
    const Vec3 pivot{m_nWidth / 2.0, m_nHeight / 2.0, 0};
    const double dz = 0.25 * Length() * std::sin(angle);
    const int s = Sign();
    m_vecQuads.push_back(TurnedPicture(from, pivot, s * angle, dz));
    m_vecQuads.push_back(TurnedPicture(to, pivot, s * (angle - kPi), dz));
}

void CSpaceEffect::AddSolid(double p, double faceAngle, double axisDepth, const CPicture& from, const CPicture& to) {
    // A solid turning about its axis: the old picture on the front face, the new one on the face
    // beside it on the side it comes from. It backs off a little while it turns.
    const double pos = motion::EaseInOut(p);
    const double face = -Sign() * faceAngle;
    const double angle = -face * pos;
    const Vec3 pivot{m_nWidth / 2.0, m_nHeight / 2.0, axisDepth};
    const double dz = 0.35 * Length() * std::sin(kPi * pos);
    m_vecQuads.push_back(TurnedPicture(from, pivot, angle, dz));
    m_vecQuads.push_back(TurnedPicture(to, pivot, angle + face, dz));
}

void CSpaceEffect::AddCubeInside(double p, const CPicture& from, const CPicture& to) {
    // Seen from inside a box: the walls meet in a hollow corner while the box turns.
    const double pos = motion::EaseInOut(p);
    const double face = Sign() * kPi / 2.0;
    const double angle = -face * pos;
    const Vec3 pivot{m_nWidth / 2.0, m_nHeight / 2.0, -Length() / 2.0};
    const double dz = 0.6 * Length() * std::sin(kPi * pos);
    m_vecQuads.push_back(TurnedPicture(from, pivot, angle, dz));
    m_vecQuads.push_back(TurnedPicture(to, pivot, angle + face, dz));
}

void CSpaceEffect::AddSpatialMotion(double p, const CPicture& from, const CPicture& to) {
    // The old picture flies off into the distance to one side while the new one arrives from the
    // distance on the other, each turned toward its path.
    const double pos = motion::EaseInOut(p);
    const double length = Length();
    const int s = Sign();
    const bool bVertical = Vertical();
    const Vec3 centre{m_nWidth / 2.0, m_nHeight / 2.0, 0};
    auto place = [&](const CPicture& pic, double away, double dir) {
        Quad q = TurnedPicture(pic, centre, dir * 0.7 * away, 0);
        const Vec3 shift = bVertical ? Vec3{dir * 1.1 * length * away, 0, 3.0 * length * away}
                                     : Vec3{0, dir * 1.1 * length * away, 3.0 * length * away};
        q.origin = q.origin + shift;
        q.bCullBack = false;
        q.nShade = static_cast<uint32_t>(256.0 * (1.0 - 0.5 * away));
        return q;
    };
    m_vecQuads.push_back(place(from, pos, s));
    m_vecQuads.push_back(place(to, 1.0 - pos, -s));
}

void CSpaceEffect::AddSpatialRotate(double p, const CPicture& to) {
    // The new picture spins about its middle while it comes forward from the distance.
    const double pos = motion::EaseOut(p);
    const double angle = Sign() * 1.5 * kPi * (1.0 - pos);
    const Vec3 pivot{m_nWidth / 2.0, m_nHeight / 2.0, 0};
    Quad q = TurnedPicture(to, pivot, angle, 1.5 * Length() * (1.0 - pos));
    q.bCullBack = false;
    q.nShade = static_cast<uint32_t>(256.0 * (0.35 + 0.65 * std::fabs(std::cos(angle))));
    m_vecQuads.push_back(q);
}

void CSpaceEffect::AddDoor(double p, const CPicture& to) {
    // Two doors hinged at the left and right edges swing shut toward the viewer, each carrying
    // half the new picture. They open away from the viewer, so they stay in sight.
    const double open = (kPi / 2.0) * (1.0 - motion::EaseInOut(p));
    const double half = m_nWidth / 2.0;
    Quad left = FlatQuad(to, 0, 0, half, m_nHeight);
    left.u = TurnVector(left.u, open, true);
    left.nShade = FaceShade(open);
    left.bCullBack = false;
    Quad right = FlatQuad(to, half, 0, m_nWidth - half, m_nHeight);
    const Vec3 hinge{static_cast<double>(m_nWidth), 0, 0};
    right.origin = Turn(right.origin, hinge, -open, true);
    right.u = TurnVector(right.u, -open, true);
    right.nShade = FaceShade(open);
    right.bCullBack = false;
    m_vecQuads.push_back(left);
    m_vecQuads.push_back(right);
}

void CSpaceEffect::AddSwing(double p, const CPicture& to) {
    // The new picture hangs from its top edge and swings to rest.
    const double angle = -0.47 * kPi * motion::DampedSwing(p);
    Quad q = FlatQuad(to, 0, 0, m_nWidth, m_nHeight);
    q.u = TurnVector(q.u, angle, false);
    q.v = TurnVector(q.v, angle, false);
    q.nShade = FaceShade(angle);
    q.bCullBack = false;
    m_vecQuads.push_back(q);
}

void CSpaceEffect::AddFold(double p, const CPicture& to) {
    // The new picture opens like a folded paper fan, strips alternately facing left and right.
    const double angle = 0.49 * kPi * (1.0 - motion::EaseOut(p));
    const bool bVertical = Vertical();
    const double length = bVertical ? m_nWidth : m_nHeight;
    const double strip = length / kFoldStrips;
    const double across = strip * std::cos(angle);
    const double depth = strip * std::sin(angle);
    const double start = (length - across * kFoldStrips) / 2.0;
    for (int i = 0; i < kFoldStrips; ++i) {
        const bool bOut = i % 2 == 0;
        const double lead = start + i * across;
        Quad q;
        q.pPicture = &to;
        q.bCullBack = false;
        q.nShade = static_cast<uint32_t>(256.0 * (1.0 - (bOut ? 0.15 : 0.55) * std::sin(angle)));
        if (bVertical) {
            q.origin = {lead, 0, bOut ? 0.0 : depth};
            q.u = {across, 0, bOut ? depth : -depth};
            q.v = {0, static_cast<double>(m_nHeight), 0};
            q.dTexX = i * strip;
            q.dTexW = strip;
            q.dTexH = m_nHeight;
        } else {
            q.origin = {0, lead, bOut ? 0.0 : depth};
            q.u = {static_cast<double>(m_nWidth), 0, 0};
            q.v = {0, across, bOut ? depth : -depth};
            q.dTexY = i * strip;
            q.dTexW = m_nWidth;
            q.dTexH = strip;
        }
        m_vecQuads.push_back(q);
    }
}

void CSpaceEffect::DrawPatchFlip(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) {
    // Square patches turn over one after another along the diagonal, old picture on their fronts.
    const int cols = std::max(1, (m_nWidth + kPatchSize / 2) / kPatchSize);
    const int rows = std::max(1, (m_nHeight + kPatchSize / 2) / kPatchSize);
    const int span = std::max(1, cols + rows - 2);
    // Each patch is seen straight on by a camera of its own, so all turn alike; and they hardly
    // overlap, so drawing each on its own keeps the per-pixel work small. Patches that do overlap
    // (a turning patch's near edge grows past its cell) are drawn in order, row of patches by row:
    // each band of frame rows draws, in that order, the patches that reach it.
    struct CPatch {
        CQuadRenderer renderer;
        std::vector<Quad> quads;
        int y0, y1;  // rows the patch may reach
    };
    std::vector<CPatch> patches;
    patches.reserve(static_cast<size_t>(cols) * rows);
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            const double x0 = static_cast<double>(m_nWidth) * i / cols;
            const double x1 = static_cast<double>(m_nWidth) * (i + 1) / cols;
            const double y0 = static_cast<double>(m_nHeight) * j / rows;
            const double y1 = static_cast<double>(m_nHeight) * (j + 1) / rows;
            const double q = motion::Window(p, 0.55 * (i + j) / span, 0.45);
            const double angle = kPi * motion::EaseInOut(q);
            const Vec3 pivot{(x0 + x1) / 2.0, 0, 0};
            const double size = std::max(x1 - x0, y1 - y0);
            CPatch patch{CQuadRenderer(m_nWidth, m_nHeight, 4.0 * size), {}, 0, 0};
            patch.renderer.SetViewCentre((x0 + x1) / 2.0, (y0 + y1) / 2.0);
            for (int face = 0; face < 2; ++face) {
                Quad quad = FlatQuad(face == 0 ? from : to, x0, y0, x1 - x0, y1 - y0);
                const double turn = face == 0 ? angle : angle - kPi;
                quad.origin = Turn(quad.origin, pivot, turn, true);
                quad.u = TurnVector(quad.u, turn, true);
                quad.nShade = FaceShade(turn);
                patch.quads.push_back(quad);
            }
            // The near edge, half a patch nearer a camera four patches away, grows by a seventh
            // at most: a quarter of the patch's size either side is ample.
            patch.y0 = static_cast<int>(std::floor(y0 - size / 4.0));
            patch.y1 = static_cast<int>(std::ceil(y1 + size / 4.0));
            patches.push_back(std::move(patch));
        }
    }
    ForRows(m_nHeight, [&](int b0, int b1) {
        for (const CPatch& patch : patches) {
            if (patch.y1 > b0 && patch.y0 < b1) patch.renderer.DrawBand(patch.quads, out, b0, b1);
        }
    });
}

}  // namespace effects
