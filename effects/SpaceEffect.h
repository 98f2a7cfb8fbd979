#pragma once
// Transitions that turn or move the pictures in 3-D: flip, cube, cube inside, triangular prism,
// spatial motion, spatial rotate, door, swing, fold and patch flip.
#include <vector>

#include "effects/EffectCatalog.h"
#include "effects/QuadRenderer.h"

namespace effects {

class CSpaceEffect : public IEffect {
public:
    CSpaceEffect(const EffectInfo& info, int nWidth, int nHeight);

    int FrameCount() const override;
    void Render(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) override;

private:
    bool Vertical() const;   // turns about a vertical axis (the new picture comes from left or right)
    double Length() const;   // the frame's extent across the turning axis
    int Sign() const;        // +1 when the new picture comes from the left or the top
    // A quad of the whole picture lying on the frame, turned by angle about the pivot.
    Quad TurnedPicture(const CPicture& pic, Vec3 pivot, double angle, double dz) const;
    static uint32_t FaceShade(double angle);

    void AddFlip(double p, const CPicture& from, const CPicture& to);
    void AddSolid(double p, double faceAngle, double axisDepth, const CPicture& from, const CPicture& to);
    void AddCubeInside(double p, const CPicture& from, const CPicture& to);
    void AddSpatialMotion(double p, const CPicture& from, const CPicture& to);
    void AddSpatialRotate(double p, const CPicture& to);
    void AddDoor(double p, const CPicture& to);
    void AddSwing(double p, const CPicture& to);
    void AddFold(double p, const CPicture& to);
    void DrawPatchFlip(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);

    EffectInfo m_info;
    int m_nWidth;
    int m_nHeight;
    CQuadRenderer m_renderer;
    std::vector<Quad> m_vecQuads;
};

}  // namespace effects
