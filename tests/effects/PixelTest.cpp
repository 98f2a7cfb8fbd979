// The pixel arithmetic the effects share, against the same sums worked out channel by channel:
// the bilinear sample that the 3-D kinds take per pixel (with SSE2 a vector path of its own).
#include <gtest/gtest.h>

#include <cstdint>

#include "effects/Picture.h"
#include "effects/Pixel.h"

namespace {

uint32_t Channel(uint32_t c, int shift) {
    return (c >> shift) & 0xFFu;
}

// a + (b - a) * w / 256 per channel, truncated, as one channel at a time.
uint32_t MixByChannel(uint32_t a, uint32_t b, uint32_t w) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((Channel(a, shift) * (256 - w) + Channel(b, shift) * w) >> 8) << shift;
    return out;
}

TEST(PixelTest, BilinearMixesEachChannelOfTheFourPixelsLeftRightThenTopBottom) {
    // Extremes, every channel different, half-transparent, and channels a swap would show.
    const uint32_t colours[] = {0x00000000u, 0xFFFFFFFFu, 0xFF102030u, 0x80402010u,
                                0xFF0000FFu, 0xFFFF0000u, 0x7F7F007Fu, 0x01010101u};
    const uint32_t weights[] = {0, 1, 64, 127, 128, 200, 255};
    for (uint32_t tl : colours) {
        for (uint32_t br : colours) {
            // A 3-wide block so that the stride is not the pair's width.
            const uint32_t block[6] = {tl,         MixByChannel(tl, br, 90), 0xDEADBEEFu, 0xFF00FF00u, br,
                                       0x12345678u};
            for (uint32_t wx : weights) {
                for (uint32_t wy : weights) {
                    const uint32_t expected = MixByChannel(MixByChannel(block[0], block[1], wx),
                                                           MixByChannel(block[3], block[4], wx), wy);
                    ASSERT_EQ(effects::Bilinear(block, 3, wx, wy), expected)
                        << std::hex << tl << " " << br << std::dec << " wx " << wx << " wy " << wy;
                }
            }
        }
    }
}

TEST(PixelTest, SampleFixedInsideThePictureIsTheBilinearMixOfItsFourTexels) {
    const uint32_t px[] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0x800000FFu, 0xFFFFFFFFu, 0x40404040u};
    const effects::CPicture pic(3, 2, px);
    // Between the centres of texels (1, 0), (2, 0), (1, 1) and (2, 1), a quarter right, three quarters down.
    const uint32_t expected =
        MixByChannel(MixByChannel(px[1], px[2], 64), MixByChannel(px[4], px[5], 64), 192);
    EXPECT_EQ(pic.SampleFixed(256 + 64, 192), expected);
    EXPECT_EQ(pic.SampleFixed(0, 0), px[0]) << "on a texel centre";
}

}  // namespace
