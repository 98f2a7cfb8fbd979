#pragma once
// Transitions that move flat pictures across the frame: slide, inertia slide, damp slide, push,
// band slide and stack.
#include "effects/EffectCatalog.h"

namespace effects {

class CMoveEffect : public IEffect {
public:
    CMoveEffect(const EffectInfo& info, int nWidth, int nHeight);

    int FrameCount() const override;
    void Render(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) override;

private:
    // Unit steps toward the side the new picture comes from, e.g. (-1, 0) for Side::Left.
    void SideVector(int& nx, int& ny) const;
    void RenderSlide(double pos, bool bShadow, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderPush(double pos, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderBands(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderStack(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    // A soft shadow on the frame beside the leading edge of a picture placed at (dx, dy).
    void DrawEdgeShadow(const FrameTarget& out, int dx, int dy);

    EffectInfo m_info;
    int m_nWidth;
    int m_nHeight;
};

}  // namespace effects
