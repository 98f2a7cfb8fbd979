// The vectorised pixel runs against the per-pixel arithmetic they stand for, on both code paths
// (the baseline and, where the processor has it, AVX2), with lengths that leave vector tails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/Pixel.h"
#include "effects/PixelRuns.h"

namespace {

// Premultiplied colours with every kind of alpha, and channels that a swap or carry would show.
std::vector<uint32_t> Colours(size_t n, uint32_t seed) {
    // One pixel in three is taken from this table, in turn, and the rest come from Premultiplied
    // applied to a pseudo-random value, so runs mix fixed edge values with varied colours.
    static const uint32_t kEdges[] = {0x00000000u, 0xFFFFFFFFu, 0xFF102030u, 0x80402010u, 0xFF0000FFu,
                                      0xFFFF0000u, 0x7F7F007Fu, 0x01010101u, 0xFE00FE00u, 0x00000000u};
    std::vector<uint32_t> out(n);
    // The seed is mixed and then stepped linearly for each pixel, so each seed gives a fixed,
    // repeatable, distinct sequence.
    uint32_t s = seed * 2654435761u + 1u;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        out[i] = i % 3 == 0 ? kEdges[(i / 3 + seed) % 10] : effects::Premultiplied(s);
    }
    return out;
}

// The parameter asks for the AVX2 path; SelectPixelRuns returns whether that path is now in use,
// and the test is skipped if it is not. The choice is global, so TearDown selects AVX2 again,
// where available, for whatever runs next.
class PixelRunsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        bAvx2 = effects::SelectPixelRuns(GetParam());
        if (GetParam() && !bAvx2) GTEST_SKIP() << "no AVX2 on this processor";
    }
    void TearDown() override { effects::SelectPixelRuns(true); }
    bool bAvx2 = false;
};

// Lengths sit one below, at and one above 8, 16, 32 and 64, so vector loops leave tails of every
// size.
const size_t kLengths[] = {1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64};

TEST_P(PixelRunsTest, SampleShadeOverIsBilinearThenShadeThenScaleThenOver) {
    // A 9 x 5 picture; the samples walk over it with every weight, near all four borders.
    const int w = 9, h = 5;
    const std::vector<uint32_t> texels = Colours(static_cast<size_t>(w) * h, 7);
    const uint32_t shades[] = {256, 255, 128, 1, 0};
    const uint32_t alphas[] = {256, 200, 1, 0};
    for (size_t n : kLengths) {
        std::vector<int32_t> fx(n), fy(n);
        for (size_t i = 0; i < n; ++i) {
            // fx and fy are 8.8 fixed point: the high bits are the texel and the low 8 bits are
            // the weight. The modulus keeps the right and lower neighbours inside the picture; for
            // example, i = 60 gives 2220 % 2048 = 172, which is texel 0 with weight 172.
            fx[i] = static_cast<int32_t>((i * 37) % ((w - 1) * 256));
            fy[i] = static_cast<int32_t>((i * 91 + 5) % ((h - 1) * 256));
        }
        const std::vector<uint32_t> under = Colours(n, static_cast<uint32_t>(n));
        for (uint32_t shade : shades) {
            for (uint32_t alpha : alphas) {
                // out is prefilled with a marker so that an unwritten pixel cannot match; inPlace
                // passes the same buffer as both under and out.
                std::vector<uint32_t> out(n, 0xDEADBEEFu), inPlace = under;
                effects::SampleShadeOver(texels.data(), w, fx.data(), fy.data(), static_cast<int>(n), shade,
                                         alpha, under.data(), out.data());
                effects::SampleShadeOver(texels.data(), w, fx.data(), fy.data(), static_cast<int>(n), shade,
                                         alpha, inPlace.data(), inPlace.data());
                for (size_t i = 0; i < n; ++i) {
                    // The reference works one pixel at a time: sample the four texels at the
                    // top-left corner with the two weights, then shade, scale by alpha, and
                    // composite over the pixel below.
                    const uint32_t c = effects::Bilinear(texels.data() + (fy[i] >> 8) * w + (fx[i] >> 8), w,
                                                         fx[i] & 0xFF, fy[i] & 0xFF);
                    const uint32_t expected =
                        effects::Over(effects::Scale(effects::Shade(c, shade), alpha), under[i]);
                    ASSERT_EQ(out[i], expected)
                        << "n " << n << " i " << i << " shade " << shade << " alpha " << alpha;
                    ASSERT_EQ(inPlace[i], expected) << "in place, n " << n << " i " << i;
                }
            }
        }
    }
}

TEST_P(PixelRunsTest, LerpRunsMixEveryPixelByItsWeight) {
    const uint32_t weights[] = {0, 1, 100, 128, 255, 256};
    // 1301 is odd and long, so it spans many vector blocks and still leaves a tail.
    for (size_t n : {size_t{1}, size_t{7}, size_t{33}, size_t{1301}}) {
        const std::vector<uint32_t> a = Colours(n, 1), b = Colours(n, 2);
        std::vector<uint32_t> perPixel(n);
        // (i × 7) % 6 cycles through all six weights, so neighbouring pixels get different
        // weights.
        for (size_t i = 0; i < n; ++i) perPixel[i] = weights[(i * 7) % 6];
        for (uint32_t w : weights) {
            std::vector<uint32_t> out(n), intoA = a;
            effects::LerpRun(a.data(), b.data(), w, n, out.data());
            // The output aliases the first input here, so the run must read each pixel before it
            // overwrites it.
            effects::LerpRun(intoA.data(), b.data(), w, n, intoA.data());
            for (size_t i = 0; i < n; ++i) {
                ASSERT_EQ(out[i], effects::Lerp(a[i], b[i], w)) << "n " << n << " i " << i << " w " << w;
                ASSERT_EQ(intoA[i], out[i]) << "in place, n " << n << " i " << i;
            }
        }
        std::vector<uint32_t> out(n);
        effects::LerpRunWeights(a.data(), b.data(), perPixel.data(), n, out.data());
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(out[i], effects::Lerp(a[i], b[i], perPixel[i])) << "i " << i;
    }
}

TEST_P(PixelRunsTest, PaintRunIsShadeThenScaleThenOverWhatLiesBelow) {
    for (size_t n : {size_t{1}, size_t{9}, size_t{650}}) {
        const std::vector<uint32_t> src = Colours(n, 3), below = Colours(n, 4);
        for (uint32_t alpha : {256u, 255u, 77u, 0u}) {
            for (uint32_t shade : {256u, 150u, 0u}) {
                // PaintRun composites onto its output, so the output starts as the pixels below.
                std::vector<uint32_t> out = below;
                effects::PaintRun(src.data(), alpha, shade, n, out.data());
                for (size_t i = 0; i < n; ++i) {
                    const uint32_t expected =
                        effects::Over(effects::Scale(effects::Shade(src[i], shade), alpha), below[i]);
                    ASSERT_EQ(out[i], expected)
                        << "n " << n << " i " << i << " alpha " << alpha << " shade " << shade;
                }
            }
        }
    }
}

TEST_P(PixelRunsTest, TurnedNearestRunTakesTheTexelNearestTheTurnedPointClampedToThePicture) {
    // A 23 x 17 picture whose texels name their place; turns of a whole, half and quarter round
    // and a few between, about the centre, with offsets that land inside and far outside.
    const int w = 23, h = 17;
    std::vector<uint32_t> pic(static_cast<size_t>(w) * h);
    // Each texel stores its own index in the low 24 bits under full alpha, so an output pixel
    // tells where it was read from.
    for (size_t i = 0; i < pic.size(); ++i) pic[i] = 0xFF000000u | static_cast<uint32_t>(i);
    // The base is the picture centre in 8-bit fixed point, half a texel back: 23 × 128 − 128 =
    // 2816 = 11 × 256, the centre of texel 11. maxX and maxY are the last texel positions used for
    // clamping.
    const int32_t baseX = w * 128 - 128, baseY = h * 128 - 128, maxX = (w - 1) * 256, maxY = (h - 1) * 256;
    struct Turn {
        int32_t c, s;
    };
    // c and s are the cosine and sine scaled by 65536; the first three entries are no turn, a half
    // turn and a quarter turn.
    const Turn turns[] = {{65536, 0},      {-65536, 0},    {0, 65536},
                          {46341, -46341}, {60000, 26000}, {-12345, 64000}};
    for (const Turn& t : turns) {
        for (int32_t dy2 : {-16, -1, 1, 7, 40}) {
            const int n = 37;
            std::vector<int32_t> dx2(n), c(n, t.c), s(n, t.s);
            // dx2 and dy2 are in half pixels, so the offset from the centre in pixels is dx2 / 2.
            for (int i = 0; i < n; ++i) dx2[i] = 2 * i - 45;  // -45 .. 27 half pixels
            std::vector<uint32_t> out(n);
            effects::TurnedNearestRun(pic.data(), w, baseX, baseY, maxX, maxY, dx2.data(), dy2, c.data(),
                                      s.data(), n, out.data());
            for (int i = 0; i < n; ++i) {
                // The point in pixels from the centre, turned, then the texel whose centre is nearest.
                const double px = (dx2[i] * t.c - dy2 * t.s) / 65536.0 / 2.0 + w / 2.0 - 0.5;
                const double py = (dx2[i] * t.s + dy2 * t.c) / 65536.0 / 2.0 + h / 2.0 - 0.5;
                const int x = std::clamp(static_cast<int>(std::floor(px + 0.5)), 0, w - 1);
                const int y = std::clamp(static_cast<int>(std::floor(py + 0.5)), 0, h - 1);
                // Fixed point may round the other way within a 256th of a pixel of a boundary.
                const uint32_t got = out[i] & 0xFFFFFFu;
                const int gx = static_cast<int>(got) % w, gy = static_cast<int>(got) / w;
                // Allows a texel one step off in one direction only; an exact match is required
                // when neither coordinate lies within 0.02 of a half-pixel boundary.
                ASSERT_LE(std::abs(gx - x) + std::abs(gy - y), 1)
                    << "turn " << t.c << "," << t.s << " dx2 " << dx2[i] << " dy2 " << dy2;
                if (std::fabs(px - std::floor(px) - 0.5) > 0.02 &&
                    std::fabs(py - std::floor(py) - 0.5) > 0.02) {
                    ASSERT_EQ(gx, x) << "turn " << t.c << "," << t.s << " dx2 " << dx2[i] << " dy2 " << dy2;
                    ASSERT_EQ(gy, y) << "turn " << t.c << "," << t.s << " dx2 " << dx2[i] << " dy2 " << dy2;
                }
            }
        }
    }
}

// Runs every test once per code path, named Baseline and Avx2.
INSTANTIATE_TEST_SUITE_P(CodePaths, PixelRunsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Avx2" : "Baseline";
                         });

}  // namespace
