#pragma once
// Small pictures for the effect tests: premultiplied ARGB32, different for every seed.
#include <cstdint>
#include <vector>

#include "effects/Picture.h"
#include "effects/Pixel.h"

namespace fxtest {

// An opaque picture with a pattern of its own for each seed, and a band of half-transparent pixels.
inline std::vector<uint32_t> Pattern(int w, int h, uint32_t seed) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t r = (x * 7 + seed * 40) & 0xFF, g = (y * 5 + seed * 13) & 0xFF, b = ((x ^ y) + seed) & 0xFF;
            uint32_t c = 0xFF000000u | r << 16 | g << 8 | b;
            if (y == h / 2) c = effects::Scale(c, 128);
            px[static_cast<size_t>(y) * w + x] = c;
        }
    }
    return px;
}

inline effects::CPicture PatternPicture(int w, int h, uint32_t seed) {
    const std::vector<uint32_t> px = Pattern(w, h, seed);
    return effects::CPicture(w, h, px.data());
}

inline std::vector<uint32_t> Solid(int w, int h, uint32_t colour) {
    return std::vector<uint32_t>(static_cast<size_t>(w) * h, colour);
}

}  // namespace fxtest
