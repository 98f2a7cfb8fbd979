#pragma once
// The page peel: the new picture is a sheet whose corner is folded back; the fold runs from the
// top-left corner to the bottom-right one, laying the sheet flat over the old picture.
#include "effects/EffectCatalog.h"

namespace effects {

class CPagePeelEffect : public IEffect {
public:
    CPagePeelEffect(int nWidth, int nHeight);

    int FrameCount() const override { return 22; }
    void Render(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) override;

private:
    int m_nWidth;
    int m_nHeight;
    double m_dNx;   // unit vector along the diagonal, top-left to bottom-right
    double m_dNy;
};

}  // namespace effects
