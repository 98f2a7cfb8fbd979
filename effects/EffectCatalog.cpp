/*
 * Maps each effect number from 2 to 85 to a kind and a side, and builds the effect object that
 * plays it. Describe finds the table row whose inclusive range holds the number and takes the side
 * at the number's offset within that row. Make checks the number and the size, calls Describe, and
 * switches on the kind to pick one of six effect classes. Each class gets the whole record and the
 * size, except page peel, which gets only the size.
 */
#include "effects/EffectCatalog.h"

#include "effects/MaskEffect.h"
#include "effects/MoveEffect.h"
#include "effects/PagePeelEffect.h"
#include "effects/SpaceEffect.h"
#include "effects/TileEffect.h"
#include "effects/WarpEffect.h"

namespace effects {

namespace {

// A run of numbers played by one kind; several numbers pass the sides in the listed order.
struct Range {
    // Inclusive bounds. A number's side is sides[nNumber - nFirst], so a row must list one side
    // per number, and a row can hold at most 8 numbers. Sides left unlisted are zero-initialised,
    // which is Side::None, the first enumerator.
    int nFirst;
    int nLast;
    Kind kind;
    const char* pszKind;
    Side sides[8];
};

// One-letter aliases that keep each table row on a single line.
constexpr Side L = Side::Left, R = Side::Right, T = Side::Top, B = Side::Bottom, N = Side::None;

// The effect numbers and the kind each plays. The sides run left, right, top, bottom, then the
// corners top-left, top-right, bottom-left, bottom-right; two-number kinds are rows then columns.
const Range kRanges[] = {
    {2, 5, Kind::Flip, "flip", {L, R, T, B}},
    {6, 6, Kind::Mosaic, "mosaic", {N}},
    {7, 10, Kind::Slide, "slide", {L, R, T, B}},
    {11, 12, Kind::BandSlide, "band slide", {L, T}},
    {13, 14, Kind::Blinds, "blinds", {T, L}},
    {15, 16, Kind::SpecialBlinds, "special blinds", {T, L}},
    {17, 20, Kind::Scan, "scan", {L, R, T, B}},
    {21, 24, Kind::InertiaSlide, "inertia slide", {L, R, T, B}},
    {25, 25, Kind::Fade, "fade", {N}},
    {26, 26, Kind::Zoom, "zoom", {N}},
    {27, 27, Kind::Shrink, "shrink", {N}},
    {28, 28, Kind::Swing, "swing", {T}},
    {29, 29, Kind::Funnel, "funnel", {N}},
    {30, 30, Kind::Noise, "noise", {N}},
    {31, 34, Kind::Cube, "cube", {L, R, T, B}},
    {35, 38, Kind::GradualErase, "gradual erase", {L, R, T, B}},
    {39, 42, Kind::Push, "push", {L, R, T, B}},
    {43, 43, Kind::Dissolve, "dissolve", {N}},
    {44, 44, Kind::Curtain, "curtain", {N}},
    {45, 48, Kind::TriangularPrism, "triangular prism", {L, R, T, B}},
    {49, 52, Kind::CubeInside, "cube inside", {L, R, T, B}},
    {53, 56, Kind::SpatialMotion, "spatial motion", {L, R, T, B}},
    {57, 57, Kind::PatchFlip, "patch flip", {N}},
    {58, 61, Kind::SpatialRotate, "spatial rotate", {L, R, T, B}},
    {62, 62, Kind::Door, "door", {N}},
    {63, 63, Kind::WhirlPool, "whirlpool", {N}},
    {64, 64, Kind::Scatter, "scatter", {N}},
    {65, 65, Kind::ColorFade, "colour fade", {N}},
    {66, 73, Kind::DampSlide, "damp slide", {L, R, T, B, Side::TopLeft, Side::TopRight, Side::BottomLeft, Side::BottomRight}},
    {74, 74, Kind::ClockWipe, "clock wipe", {N}},
    {75, 75, Kind::PinWheel, "pinwheel", {N}},
    {76, 76, Kind::PagePeel, "page peel", {N}},
    {77, 77, Kind::Blur, "blur", {N}},
    {78, 78, Kind::Wave, "wave", {N}},
    {79, 79, Kind::ZoomBlur, "zoom blur", {N}},
    {80, 81, Kind::Fold, "fold", {L, T}},
    {82, 85, Kind::Stack, "stack", {L, R, T, B}},
};

// Gives the side's name for EffectInfo::pszSide. It returns the empty string for None, and the
// trailing return covers values outside the enum.
const char* SideName(Side side) {
    switch (side) {
        case Side::Left: return "left";
        case Side::Right: return "right";
        case Side::Top: return "top";
        case Side::Bottom: return "bottom";
        case Side::TopLeft: return "top-left";
        case Side::TopRight: return "top-right";
        case Side::BottomLeft: return "bottom-left";
        case Side::BottomRight: return "bottom-right";
        case Side::None: return "";
    }
    return "";
}

}  // namespace

// Scans the rows in order. The ranges run contiguously from 2 to 85 without overlap, so each valid
// number matches exactly one row. For example, 8 falls in 7..10 at offset 1, which gives Slide,
// Right, "slide" and "right". A number such as 1 or 86 matches no row and gets the default record:
// nNumber 0, Fade, None.
EffectInfo CEffectCatalog::Describe(int nNumber) {
    for (const Range& range : kRanges) {
        if (nNumber < range.nFirst || nNumber > range.nLast) continue;
        EffectInfo info;
        info.nNumber = nNumber;
        info.kind = range.kind;
        // For example, 68 in the damp slide row 66..73 has offset 2, which gives Top. The diagonal
        // sides appear only in that row, at offsets 4 to 7.
        info.side = range.sides[nNumber - range.nFirst];
        info.pszKind = range.pszKind;
        info.pszSide = SideName(info.side);
        return info;
    }
    return EffectInfo{};
}

std::unique_ptr<IEffect> CEffectCatalog::Make(int nNumber, int nWidth, int nHeight) {
    // This check runs before Describe, so the default Fade record that Describe gives for invalid
    // numbers never reaches the switch and never builds a fade.
    if (!IsValid(nNumber) || nWidth <= 0 || nHeight <= 0) return nullptr;
    const EffectInfo info = Describe(nNumber);
    // Every Kind value has a case here. The final null return is reached only for a value outside
    // the enum.
    switch (info.kind) {
        case Kind::Slide:
        case Kind::InertiaSlide:
        case Kind::DampSlide:
        case Kind::Push:
        case Kind::BandSlide:
        case Kind::Stack: return std::make_unique<CMoveEffect>(info, nWidth, nHeight);
        case Kind::Fade:
        case Kind::ColorFade:
        case Kind::Dissolve:
        case Kind::Noise:
        case Kind::Blinds:
        case Kind::Scan:
        case Kind::GradualErase:
        case Kind::ClockWipe:
        case Kind::PinWheel: return std::make_unique<CMaskEffect>(info, nWidth, nHeight);
        case Kind::Flip:
        case Kind::Cube:
        case Kind::TriangularPrism:
        case Kind::CubeInside:
        case Kind::SpatialMotion:
        case Kind::SpatialRotate:
        case Kind::Door:
        case Kind::Swing:
        case Kind::Fold:
        case Kind::PatchFlip: return std::make_unique<CSpaceEffect>(info, nWidth, nHeight);
        case Kind::Zoom:
        case Kind::Shrink:
        case Kind::Funnel:
        case Kind::WhirlPool:
        case Kind::Wave:
        case Kind::ZoomBlur:
        case Kind::Curtain:
        case Kind::Blur: return std::make_unique<CWarpEffect>(info, nWidth, nHeight);
        case Kind::Mosaic:
        case Kind::Scatter:
        case Kind::SpecialBlinds: return std::make_unique<CTileEffect>(info, nWidth, nHeight);
        // Page peel needs neither the number nor a side, so only the size is passed.
        case Kind::PagePeel: return std::make_unique<CPagePeelEffect>(nWidth, nHeight);
    }
    return nullptr;
}

}  // namespace effects
