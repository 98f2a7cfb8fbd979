#pragma once
// Transitions where the pictures stay in place and each pixel moves from the old picture to the
// new one on its own schedule: fade, colour fade, dissolve, noise, blinds, scan, gradual erase,
// clock wipe and pinwheel.
#include <cstdint>
#include <vector>

#include "effects/EffectCatalog.h"

namespace effects {

class CMaskEffect : public IEffect {
public:
    CMaskEffect(const EffectInfo& info, int nWidth, int nHeight);

    int FrameCount() const override;
    void Render(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) override;

private:
    void RenderFade(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderColorFade(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderDissolve(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderNoise(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderBlinds(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderSweep(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    void RenderAngular(double p, const CPicture& from, const CPicture& to, const FrameTarget& out);
    // Distance of (x, y) from the side the reveal starts at, and the length of that axis.
    double SweepCoordinate(int x, int y) const;
    int SweepLength() const;
    void MakeAngleTable();
    // Noise: the table that advances the random sequence by one band of kNoiseRows rows, and the
    // state it gives from state s.
    void MakeNoiseJump();
    uint32_t JumpNoise(uint32_t s) const;

    static constexpr int kNoiseRows = 16;

    EffectInfo m_info;
    int m_nWidth;
    int m_nHeight;
    std::vector<uint16_t> m_vecRank;     // dissolve: when each pixel turns, 0..65535
    std::vector<float> m_vecAngle;       // clock wipe, pinwheel: clockwise from 12 o'clock, 0..2pi
    std::vector<float> m_vecRadius;      // distance from the centre in pixels
    uint32_t m_nNoiseSeed = 0x9E3779B9u;
    uint32_t m_aNoiseJump[32] = {};
};

}  // namespace effects
