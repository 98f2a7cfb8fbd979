#pragma once
// Transitions that bend or rescale the pictures: zoom, shrink, funnel, whirlpool, wave, zoom blur,
// curtain and blur.
#include <cstdint>
#include <vector>

#include "effects/EffectCatalog.h"

namespace effects {

class CWarpEffect : public IEffect {
public:
    CWarpEffect(const EffectInfo& info, int nWidth, int nHeight);

    int FrameCount() const override;
    void Render(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) override;

private:
    void RenderZoom(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderShrink(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderFunnel(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderWhirlPool(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderWave(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderZoomBlur(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderCurtain(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderBlur(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    // Box blur of out in place, radius r pixels, each direction once.
    void BoxBlur(const FrameTarget& out, int r);

    EffectInfo m_info;
    int m_nWidth;
    int m_nHeight;
    // Whirlpool: each pixel's whole distance from the centre, for one quarter of the frame (the
    // others mirror it), rows of m_nRadiusStride; small enough to stay in the cache.
    std::vector<uint16_t> m_vecRadius;
    int m_nRadiusStride = 0;
    std::vector<uint32_t> m_vecScratch; // blur: one frame of pixels
    std::vector<uint32_t> m_vecColumnSums;  // blur: four channel sums per column, bands of 64 columns
};

}  // namespace effects
