#pragma once
// Arithmetic on premultiplied ARGB32 pixels (0xAARRGGBB in a uint32_t). Weights run from 0 to
// 256 so that a multiply and a shift replace a division; two channels are handled per multiply.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace effects {

inline constexpr uint32_t kTransparent = 0;
inline constexpr uint32_t kOpaqueBlack = 0xFF000000u;
inline constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// A weight in 0..256 from a fraction (clamped).
inline uint32_t Weight(double f) {
    if (!(f > 0.0)) return 0;
    if (f >= 1.0) return 256;
    return static_cast<uint32_t>(f * 256.0 + 0.5);
}

// Every channel times w / 256.
inline uint32_t Scale(uint32_t c, uint32_t w) {
    const uint32_t rb = ((c & 0x00FF00FFu) * w >> 8) & 0x00FF00FFu;
    const uint32_t ag = (((c >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

// a + (b - a) * w / 256, channel by channel.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

// The bilinear mix of a 2 x 2 block: top row p[0], p[1], bottom row p[stride], p[stride + 1],
// wx and wy in 0..255; exactly Lerp(Lerp(p[0], p[1], wx), Lerp(p[stride], p[stride + 1], wx), wy).
// With SSE2 the three mixes run on all channels of both rows at once.
inline uint32_t Bilinear(const uint32_t* p, size_t stride, uint32_t wx, uint32_t wy) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    const __m128i bottom =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride)), zero);
    // Left pixels of both rows against right ones, eight 16-bit channels each: a channel times a
    // weight of at most 256 stays below 65536, as in Lerp.
    const __m128i left = _mm_unpacklo_epi64(top, bottom);
    const __m128i right = _mm_unpackhi_epi64(top, bottom);
    const __m128i rows =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(static_cast<short>(256 - wx))),
                                     _mm_mullo_epi16(right, _mm_set1_epi16(static_cast<short>(wx)))),
                       8);
    const __m128i mixed = _mm_srli_epi16(
        _mm_add_epi16(
            _mm_mullo_epi16(rows, _mm_set1_epi16(static_cast<short>(256 - wy))),
            _mm_mullo_epi16(_mm_unpackhi_epi64(rows, rows), _mm_set1_epi16(static_cast<short>(wy)))),
        8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed)));
#else
    return Lerp(Lerp(p[0], p[1], wx), Lerp(p[stride], p[stride + 1], wx), wy);
#endif
}

// src drawn over dst (both premultiplied).
inline uint32_t Over(uint32_t src, uint32_t dst) {
    const uint32_t a = src >> 24;
    if (a == 255) return src;
    if (a == 0 && src == 0) return dst;
    return src + Scale(dst, 256 - (a + (a >> 7)));
}

// Colour channels times w / 256, alpha kept: darkens without making the pixel transparent.
inline uint32_t Shade(uint32_t c, uint32_t w) {
    const uint32_t rb = ((c & 0x00FF00FFu) * w >> 8) & 0x00FF00FFu;
    const uint32_t g = ((c & 0x0000FF00u) * w >> 8) & 0x0000FF00u;
    return (c & 0xFF000000u) | rb | g;
}

// Colour channels moved toward white by w / 256 of the way the alpha allows.
inline uint32_t Lighten(uint32_t c, uint32_t w) {
    const uint32_t a = c >> 24;
    const uint32_t grey = (c & 0xFF000000u) | (a << 16) | (a << 8) | a;
    return Lerp(c, grey, w);
}

// An opaque grey of level v (0..255).
inline uint32_t Grey(uint32_t v) { return 0xFF000000u | (v << 16) | (v << 8) | v; }

// Lowers every colour channel to the alpha, so that later arithmetic cannot carry between channels.
inline uint32_t Premultiplied(uint32_t c) {
    const uint32_t a = c >> 24;
    const uint32_t r = std::min((c >> 16) & 0xFFu, a);
    const uint32_t g = std::min((c >> 8) & 0xFFu, a);
    const uint32_t b = std::min(c & 0xFFu, a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

inline bool IsPremultiplied(uint32_t c) { return Premultiplied(c) == c; }

}  // namespace effects
