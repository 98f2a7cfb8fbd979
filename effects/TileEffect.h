#pragma once
// Transitions that cut the pictures into pieces: mosaic, scatter and special blinds.
#include <vector>

#include "effects/EffectCatalog.h"

namespace effects {

class CTileEffect : public IEffect {
public:
    CTileEffect(const EffectInfo& info, int nWidth, int nHeight);

    int FrameCount() const override;
    void Render(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) override;

private:
    struct Piece {
        int x = 0, y = 0;          // place in the picture
        double dx = 0, dy = 0;     // where it starts, relative to its place
        double delay = 0;          // progress at which it sets off
    };

    void RenderMosaic(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderScatter(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderSpecialBlinds(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);

    EffectInfo m_info;
    int m_nWidth;
    int m_nHeight;
    std::vector<Piece> m_vecPieces;
};

}  // namespace effects
