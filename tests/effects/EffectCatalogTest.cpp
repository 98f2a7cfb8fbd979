// The effects on their own: which kind each number plays, and what their frames look like.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "TestPictures.h"
#include "effects/EffectCatalog.h"
#include "effects/Pixel.h"

using effects::CEffectCatalog;
using effects::CPicture;
using effects::FrameTarget;

namespace {

// An inclusive run of consecutive effect numbers that all play one kind; a run like {6, 6} holds a
// single number.
struct KindRun {
    int nFirst, nLast;
    const char* pszKind;
};

// The numbering every caller relies on.
const KindRun kRuns[] = {
    {2, 5, "flip"},        {6, 6, "mosaic"},          {7, 10, "slide"},          {11, 12, "band slide"},
    {13, 14, "blinds"},    {15, 16, "special blinds"}, {17, 20, "scan"},          {21, 24, "inertia slide"},
    {25, 25, "fade"},      {26, 26, "zoom"},          {27, 27, "shrink"},        {28, 28, "swing"},
    {29, 29, "funnel"},    {30, 30, "noise"},         {31, 34, "cube"},          {35, 38, "gradual erase"},
    {39, 42, "push"},      {43, 43, "dissolve"},      {44, 44, "curtain"},       {45, 48, "triangular prism"},
    {49, 52, "cube inside"}, {53, 56, "spatial motion"}, {57, 57, "patch flip"}, {58, 61, "spatial rotate"},
    {62, 62, "door"},      {63, 63, "whirlpool"},     {64, 64, "scatter"},       {65, 65, "colour fade"},
    {66, 73, "damp slide"}, {74, 74, "clock wipe"},   {75, 75, "pinwheel"},      {76, 76, "page peel"},
    {77, 77, "blur"},      {78, 78, "wave"},          {79, 79, "zoom blur"},     {80, 81, "fold"},
    {82, 85, "stack"},
};

// Builds the effect at the size of `to` and fills the frame with a sentinel colour before
// rendering, so any pixel the effect skips still fails IsPremultiplied. Here `from` and `to` are
// given the same size.
std::vector<uint32_t> Render(int number, double p, const CPicture& from, const CPicture& to) {
    auto effect = CEffectCatalog::Make(number, to.Width(), to.Height());
    // A colour no effect may leave: its channels exceed its alpha.
    std::vector<uint32_t> frame(static_cast<size_t>(to.Width()) * to.Height(), 0x01FFFFFFu);
    effect->Render(p, from, to, FrameTarget{frame.data(), to.Width(), to.Height()});
    return frame;
}

// Sum of absolute channel differences.
uint64_t Distance(const std::vector<uint32_t>& a, const uint32_t* b) {
    // Reads a.size() pixels from b, so b must hold at least that many; one pixel adds at most 4 ×
    // 255 = 1020.
    uint64_t d = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int x = static_cast<int>((a[i] >> shift) & 0xFF), y = static_cast<int>((b[i] >> shift) & 0xFF);
            d += static_cast<uint64_t>(x > y ? x - y : y - x);
        }
    }
    return d;
}

}  // namespace

// Numbers outside 2 to 85, such as 1 and 86, must be rejected by IsValid, Make and Describe alike,
// and a zero width must make Make return null even for a valid number.
TEST(EffectCatalogTest, NumbersTwoToEightyFivePlayTheKindOfTheirRange) {
    int covered = 0;
    for (const KindRun& run : kRuns) {
        for (int n = run.nFirst; n <= run.nLast; ++n, ++covered) {
            SCOPED_TRACE(n);
            EXPECT_EQ(std::string(CEffectCatalog::Describe(n).pszKind), run.pszKind);
            EXPECT_NE(CEffectCatalog::Make(n, 8, 8), nullptr);
        }
    }
    // 84 is the count of the numbers 2 through 85 (85 − 2 + 1).
    EXPECT_EQ(covered, 84);
    for (int n : {INT_MIN, -1, 0, 1, 86, 1000}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(CEffectCatalog::IsValid(n));
        EXPECT_EQ(CEffectCatalog::Make(n, 8, 8), nullptr);
        EXPECT_EQ(CEffectCatalog::Describe(n).nNumber, 0);
    }
    EXPECT_EQ(CEffectCatalog::Make(7, 0, 8), nullptr);
}

// Next to each other inside one run, numbers must name different sides. Single-number runs are
// never checked, because the loop starts at nFirst + 1.
TEST(EffectCatalogTest, SeveralNumbersOfOneKindDifferInTheirSide) {
    for (const KindRun& run : kRuns) {
        for (int n = run.nFirst + 1; n <= run.nLast; ++n) {
            SCOPED_TRACE(n);
            EXPECT_NE(CEffectCatalog::Describe(n).side, CEffectCatalog::Describe(n - 1).side);
        }
    }
}

// Every pixel written with a valid premultiplied colour, at odd and tiny sizes, at the first,
// middle and last moments, from a picture and from nothing.
TEST(EffectCatalogTest, FramesFillEveryPixelWithPremultipliedColours) {
    // The 1 × 1 picture and the one- and four-pixel-thin strips test the edge cases where a band
    // or slat may be zero pixels wide.
    const std::pair<int, int> sizes[] = {{97, 61}, {1, 1}, {2, 3}, {7, 120}, {150, 4}};
    for (auto [w, h] : sizes) {
        const CPicture a = fxtest::PatternPicture(w, h, 1), b = fxtest::PatternPicture(w, h, 2), blank(w, h);
        for (int n = CEffectCatalog::kFirst; n <= CEffectCatalog::kLast; ++n) {
            const int count = CEffectCatalog::Make(n, w, h)->FrameCount();
            ASSERT_GE(count, 2) << n;
            // The progress values are the first frame, the middle and the last-but-one; for a
            // count of 4 they are 0.25, 0.5 and 0.75. The count must be at least 2 so that 1/count
            // stays at or below one half.
            for (double p : {1.0 / count, 0.5, (count - 1.0) / count}) {
                for (const CPicture* from : {&a, &blank}) {
                    const std::vector<uint32_t> frame = Render(n, p, *from, b);
                    size_t bad = 0;
                    for (uint32_t c : frame) bad += !effects::IsPremultiplied(c);
                    EXPECT_EQ(bad, 0u) << "effect " << n << " at " << w << "x" << h << " p=" << p;
                }
            }
        }
    }
}

// The first frame already shows the change, and the last-but-one is nearer the new picture.
TEST(EffectCatalogTest, FramesMoveFromTheOldPictureTowardTheNewOne) {
    const int w = 120, h = 90;
    const CPicture a = fxtest::PatternPicture(w, h, 3), b = fxtest::PatternPicture(w, h, 9), blank(w, h);
    for (int n = CEffectCatalog::kFirst; n <= CEffectCatalog::kLast; ++n) {
        SCOPED_TRACE(n);
        const int count = CEffectCatalog::Make(n, w, h)->FrameCount();
        for (const CPicture* from : {&a, &blank}) {
            const std::vector<uint32_t> first = Render(n, 1.0 / count, *from, b);
            const std::vector<uint32_t> late = Render(n, (count - 1.0) / count, *from, b);
            // The first frame must already differ from the new picture, and the late frame must be
            // strictly nearer to it.
            EXPECT_NE(Distance(first, b.Data()), 0u);
            EXPECT_LT(Distance(late, b.Data()), Distance(first, b.Data()));
        }
    }
}

// Kinds with a side bring the new picture in from that side: part way through, the quarter of
// the frame on that side shows more of it than the opposite quarter.
TEST(EffectCatalogTest, TheNewPictureComesInFromTheNamedSide) {
    const int w = 160, h = 120;
    // Going from black to white means the green channel (bits 8 to 15) measures how much of the
    // new picture shows at each pixel.
    const std::vector<uint32_t> black = fxtest::Solid(w, h, effects::kOpaqueBlack);
    const std::vector<uint32_t> white = fxtest::Solid(w, h, effects::kOpaqueWhite);
    const CPicture from(w, h, black.data()), to(w, h, white.data());
    struct Case {
        int nFirst, nLast;
        double p;
    };
    // Springs overshoot early, so the damp slide is looked at before its first swing.
    const Case cases[] = {{7, 10, 0.4},  {17, 20, 0.4}, {21, 24, 0.3}, {31, 34, 0.4}, {35, 38, 0.4},
                          {39, 42, 0.4}, {45, 48, 0.4}, {49, 52, 0.4}, {53, 56, 0.4}, {66, 69, 0.06},
                          {82, 85, 0.3}};
    // Sums green over the half-open rectangle [x0, x1) × [y0, y1); at 160 × 120, each side quarter
    // is 40 columns wide and each top or bottom quarter is 30 rows high.
    auto brightness = [&](const std::vector<uint32_t>& frame, int x0, int y0, int x1, int y1) {
        uint64_t sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += (frame[static_cast<size_t>(y) * w + x] >> 8) & 0xFF;
        return sum;
    };
    for (const Case& c : cases) {
        // Only 66 to 69 of the damp slide run are checked, because its case stops there.
        for (int n = c.nFirst; n <= c.nLast; ++n) {
            SCOPED_TRACE(n);
            const std::vector<uint32_t> frame = Render(n, c.p, from, to);
            const std::string side = CEffectCatalog::Describe(n).pszSide;
            const uint64_t left = brightness(frame, 0, 0, w / 4, h), right = brightness(frame, w - w / 4, 0, w, h);
            const uint64_t top = brightness(frame, 0, 0, w, h / 4), bottom = brightness(frame, 0, h - h / 4, w, h);
            if (side == "left") {
                EXPECT_GT(left, right);
            } else if (side == "right") {
                EXPECT_GT(right, left);
            } else if (side == "top") {
                EXPECT_GT(top, bottom);
            } else {
                EXPECT_GT(bottom, top);
            }
        }
    }
}

// A few kinds checked at spots that only their shape explains.
TEST(EffectCatalogTest, ShapedKindsRevealTheNewPictureWhereTheirNameSays) {
    const int w = 160, h = 120;
    const std::vector<uint32_t> black = fxtest::Solid(w, h, effects::kOpaqueBlack);
    const std::vector<uint32_t> white = fxtest::Solid(w, h, effects::kOpaqueWhite);
    const CPicture from(w, h, black.data()), to(w, h, white.data());
    struct Probe {
        int number;
        double p;
        int x, y;
        bool bNew;  // the spot shows the new picture (else still the old one)
        const char* why;
    };
    // Coordinates are in the 160 × 120 frame, whose middle is (80, 60), so a probe like (2, 2) is
    // a corner and (80, 60) is the centre.
    const Probe probes[] = {
        {74, 0.3, 95, 10, true, "clock wipe: the hand has passed one o'clock"},
        {74, 0.3, 40, 100, false, "clock wipe: not yet at seven o'clock"},
        {13, 0.5, 80, 41, true, "blinds: the top of each slat opens first"},
        {13, 0.5, 80, 78, false, "blinds: the bottom of a slat opens last"},
        {26, 0.5, 80, 60, true, "zoom: the middle grows first"},
        {26, 0.5, 2, 2, false, "zoom: the corner comes last"},
        {76, 0.6, 5, 5, true, "page peel: the sheet lies flat from the top-left"},
        {76, 0.6, 155, 115, false, "page peel: the bottom-right corner is still turned back"},
        {44, 0.5, 3, 60, true, "curtain: the curtains come from the sides"},
        {44, 0.5, 80, 60, false, "curtain: they meet in the middle last"},
        {62, 0.5, 80, 60, false, "door: the doors close in the middle last"},
        {29, 0.5, 80, 5, true, "funnel: wide at the top"},
        {29, 0.5, 3, 115, false, "funnel: narrow at the bottom"},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.why);
        const std::vector<uint32_t> frame = Render(probe.number, probe.p, from, to);
        // Above 160 counts as the new white picture and below 96 as the old black one; a mid grey
        // fails both checks, so a half-blended spot does not pass.
        const uint32_t green = (frame[static_cast<size_t>(probe.y) * w + probe.x] >> 8) & 0xFF;
        if (probe.bNew) {
            EXPECT_GT(green, 160u);
        } else {
            EXPECT_LT(green, 96u);
        }
    }
}
