#pragma once
// One kind of transition: it draws the look, at some progress, of a change from one picture to
// another. Made by CEffectCatalog for one picture size.
#include <cstddef>
#include <cstdint>

#include "effects/Picture.h"

namespace effects {

// Pixel memory an effect draws into: width * height premultiplied pixels, no row padding.
struct FrameTarget {
    uint32_t* pPixels = nullptr;
    int nWidth = 0;
    int nHeight = 0;
    uint32_t* Row(int y) const { return pPixels + static_cast<size_t>(y) * nWidth; }
};

class IEffect {
public:
    virtual ~IEffect() = default;

    // How many frames the transition has (at least 2); the last one is the "to" picture itself.
    virtual int FrameCount() const = 0;

    // Writes every pixel of `out` with the look at progress p (0 < p < 1) of the change from
    // `from` to `to`. All three have the size the effect was made for; `from` may be fully
    // transparent (nothing shown before). Reads the pictures only; out never aliases them.
    virtual void Render(double p, const CPicture& from, const CPicture& to, const FrameTarget& out) = 0;
};

}  // namespace effects
