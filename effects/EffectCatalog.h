#pragma once
// The effect numbers 2 to 85 and the transition each one plays.
#include <memory>

#include "effects/IEffect.h"

namespace effects {

enum class Kind {
    Flip, Mosaic, Slide, BandSlide, Blinds, SpecialBlinds, Scan, InertiaSlide, Fade, Zoom, Shrink,
    Swing, Funnel, Noise, Cube, GradualErase, Push, Dissolve, Curtain, TriangularPrism, CubeInside,
    SpatialMotion, PatchFlip, SpatialRotate, Door, WhirlPool, Scatter, ColorFade, DampSlide, ClockWipe,
    PinWheel, PagePeel, Blur, Wave, ZoomBlur, Fold, Stack,
};

// The side the new picture comes from (or where its reveal starts); None for kinds without one.
enum class Side { None, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

struct EffectInfo {
    int nNumber = 0;
    Kind kind = Kind::Fade;
    Side side = Side::None;
    const char* pszKind = "";   // e.g. "slide"
    const char* pszSide = "";   // e.g. "left", "" for Side::None
};

class CEffectCatalog {
public:
    static constexpr int kFirst = 2;
    static constexpr int kLast = 85;

    static bool IsValid(int nNumber) { return nNumber >= kFirst && nNumber <= kLast; }
    // What number nNumber plays; a default record (nNumber 0) when it is not valid.
    static EffectInfo Describe(int nNumber);
    // The effect for pictures of nWidth x nHeight (both > 0); null when nNumber is not valid.
    static std::unique_ptr<IEffect> Make(int nNumber, int nWidth, int nHeight);
};

}  // namespace effects
