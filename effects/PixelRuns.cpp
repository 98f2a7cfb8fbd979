/*
 * Implements the run functions as loop bodies without branches, each wrapped as a baseline copy
 * and, on x86 with __GNUC__, an AVX2-targeted copy. A processor check at static initialisation
 * sets a fixed hardware flag and an atomic selection flag. Every entry point reads the selection
 * flag on each call and forwards to one copy. SelectPixelRuns can choose AVX2 only when the
 * hardware flag allows it.
 */
#include "effects/PixelRuns.h"

#include <algorithm>
#include <atomic>

#include "effects/Pixel.h"

// The bodies are written once, as plain loops over 32-bit lanes without branches, and compiled
// twice: for the baseline and, on x86, for AVX2 (eight pixels per instruction). Both copies give
// the same results; which one runs is decided once, from the processor.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define FX_RUNS_AVX2 1
// Forced inlining puts each body inside its wrapper, so the AVX2 wrappers compile the loops for
// their AVX2 target instead of calling a baseline copy.
#define FX_INLINE inline __attribute__((always_inline))
#else
#define FX_RUNS_AVX2 0
#define FX_INLINE inline
#endif

namespace effects {

namespace {

// Lerp, Shade and Over of Pixel.h without the branches, so that the loops vectorise. Over's two
// special cases come out of the general formula: alpha 255 gives a factor 0, and a transparent
// pixel a factor 256, which keeps the destination as it is.
FX_INLINE uint32_t LerpLane(uint32_t a, uint32_t b, uint32_t w) {
    // Red and blue share one multiply, and alpha and green share the other. For a channel of 200
    // moving toward 100 with w = 64, (200 * 192 + 100 * 64) >> 8 = 175.
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

FX_INLINE uint32_t ScaleLane(uint32_t c, uint32_t w) {
    return (((c & 0x00FF00FFu) * w >> 8) & 0x00FF00FFu) | ((((c >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u);
}

FX_INLINE uint32_t ShadeLane(uint32_t c, uint32_t w) {
    return (c & 0xFF000000u) | (((c & 0x00FF00FFu) * w >> 8) & 0x00FF00FFu) |
           (((c & 0x0000FF00u) * w >> 8) & 0x0000FF00u);
}

// a + (a >> 7) maps alpha 255 to 256 and alpha 128 to 129, so at half coverage the destination
// keeps 127/256.
FX_INLINE uint32_t OverLane(uint32_t src, uint32_t dst) {
    const uint32_t a = src >> 24;
    return src + ScaleLane(dst, 256 - (a + (a >> 7)));
}

FX_INLINE void SampleShadeOverBody(const uint32_t* texels, size_t stride, const int32_t* fx,
                                   const int32_t* fy, int n, uint32_t shade, uint32_t alpha,
                                   const uint32_t* under, uint32_t* out) {
    // The texels are gathered into local arrays first, so that the arithmetic reads nothing the
    // output could overlap and vectorises without checks.
    uint32_t tl[kRunMax], tr[kRunMax], bl[kRunMax], br[kRunMax], wx[kRunMax], wy[kRunMax], below[kRunMax];
    // Block origins come from fx >> 8 and fy >> 8 with no bounds check, so callers must keep every
    // block inside the picture. The local arrays also cap n at kRunMax.
    for (int i = 0; i < n; ++i) {
        const uint32_t* p = texels + static_cast<size_t>(fy[i] >> 8) * stride + (fx[i] >> 8);
        tl[i] = p[0];
        tr[i] = p[1];
        bl[i] = p[stride];
        br[i] = p[stride + 1];
        wx[i] = static_cast<uint32_t>(fx[i]) & 0xFFu;
        wy[i] = static_cast<uint32_t>(fy[i]) & 0xFFu;
        below[i] = under[i];
    }
    // Shade darkens only the colour, then Scale by alpha fades all four channels before
    // compositing. Reading the copied below values rather than under is what lets out alias under.
    for (int i = 0; i < n; ++i) {
        const uint32_t c = LerpLane(LerpLane(tl[i], tr[i], wx[i]), LerpLane(bl[i], br[i], wx[i]), wy[i]);
        out[i] = OverLane(ScaleLane(ShadeLane(c, shade), alpha), below[i]);
    }
}

// Each element is read before its own output is written, which is why out may be a or b.
FX_INLINE void LerpRunBody(const uint32_t* a, const uint32_t* b, uint32_t w, size_t n, uint32_t* out) {
    for (size_t i = 0; i < n; ++i) out[i] = LerpLane(a[i], b[i], w);
}

FX_INLINE void LerpRunWeightsBody(const uint32_t* a, const uint32_t* b, const uint32_t* w, size_t n,
                                  uint32_t* out) {
    for (size_t i = 0; i < n; ++i) out[i] = LerpLane(a[i], b[i], w[i]);
}

FX_INLINE void PaintRunBody(const uint32_t* src, uint32_t alpha, uint32_t shade, size_t n, uint32_t* out) {
    // out[i] is both the destination read and the result written, so the run composites in place.
    for (size_t i = 0; i < n; ++i) out[i] = OverLane(ScaleLane(ShadeLane(src[i], shade), alpha), out[i]);
}

FX_INLINE void TurnedNearestRunBody(const uint32_t* pic, size_t stride, int32_t baseX, int32_t baseY,
                                    int32_t maxX, int32_t maxY, const int32_t* dx2, int32_t dy2,
                                    const int32_t* c, const int32_t* s, int n, uint32_t* out) {
    int32_t index[kRunMax];
    const int32_t rowStride = static_cast<int32_t>(stride);
    for (int i = 0; i < n; ++i) {
        // Half-pixel offsets times turns scaled by 65536 come out in 1/131072 pixel. Shifting
        // right by 9 brings them to 1/256 pixel, since 131072 / 512 = 256.
        const int32_t fx = baseX + ((dx2[i] * c[i] - dy2 * s[i]) >> 9);
        const int32_t fy = baseY + ((dx2[i] * s[i] + dy2 * c[i]) >> 9);
        // Clamping keeps every index inside the picture. Adding 128 before the shift rounds to the
        // nearest texel: 383 gives texel 1 and 384 gives texel 2.
        const int32_t x = (std::min(std::max(fx, 0), maxX) + 128) >> 8;
        const int32_t y = (std::min(std::max(fy, 0), maxY) + 128) >> 8;
        index[i] = y * rowStride + x;
    }
    // Indices are computed first and gathered in a separate loop, so the arithmetic loop can
    // vectorise.
    for (int i = 0; i < n; ++i) out[i] = pic[index[i]];
}

// These are the baseline copies: the same bodies compiled for the build's default instruction set.
void TurnedNearestRunBase(const uint32_t* pic, size_t stride, int32_t baseX, int32_t baseY, int32_t maxX,
                          int32_t maxY, const int32_t* dx2, int32_t dy2, const int32_t* c, const int32_t* s,
                          int n, uint32_t* out) {
    TurnedNearestRunBody(pic, stride, baseX, baseY, maxX, maxY, dx2, dy2, c, s, n, out);
}

void SampleShadeOverBase(const uint32_t* texels, size_t stride, const int32_t* fx, const int32_t* fy, int n,
                         uint32_t shade, uint32_t alpha, const uint32_t* under, uint32_t* out) {
    SampleShadeOverBody(texels, stride, fx, fy, n, shade, alpha, under, out);
}
void LerpRunBase(const uint32_t* a, const uint32_t* b, uint32_t w, size_t n, uint32_t* out) {
    LerpRunBody(a, b, w, n, out);
}
void LerpRunWeightsBase(const uint32_t* a, const uint32_t* b, const uint32_t* w, size_t n, uint32_t* out) {
    LerpRunWeightsBody(a, b, w, n, out);
}
void PaintRunBase(const uint32_t* src, uint32_t alpha, uint32_t shade, size_t n, uint32_t* out) {
    PaintRunBody(src, alpha, shade, n, out);
}

#if FX_RUNS_AVX2
__attribute__((target("avx2"))) void SampleShadeOverAvx2(const uint32_t* texels, size_t stride,
                                                         const int32_t* fx, const int32_t* fy, int n,
                                                         uint32_t shade, uint32_t alpha,
                                                         const uint32_t* under, uint32_t* out) {
    SampleShadeOverBody(texels, stride, fx, fy, n, shade, alpha, under, out);
}
__attribute__((target("avx2"))) void TurnedNearestRunAvx2(const uint32_t* pic, size_t stride, int32_t baseX,
                                                          int32_t baseY, int32_t maxX, int32_t maxY,
                                                          const int32_t* dx2, int32_t dy2, const int32_t* c,
                                                          const int32_t* s, int n, uint32_t* out) {
    TurnedNearestRunBody(pic, stride, baseX, baseY, maxX, maxY, dx2, dy2, c, s, n, out);
}
__attribute__((target("avx2"))) void LerpRunAvx2(const uint32_t* a, const uint32_t* b, uint32_t w, size_t n,
                                                 uint32_t* out) {
    LerpRunBody(a, b, w, n, out);
}
__attribute__((target("avx2"))) void LerpRunWeightsAvx2(const uint32_t* a, const uint32_t* b,
                                                        const uint32_t* w, size_t n, uint32_t* out) {
    LerpRunWeightsBody(a, b, w, n, out);
}
__attribute__((target("avx2"))) void PaintRunAvx2(const uint32_t* src, uint32_t alpha, uint32_t shade,
                                                  size_t n, uint32_t* out) {
    PaintRunBody(src, alpha, shade, n, out);
}
#endif

bool DetectAvx2() {
#if FX_RUNS_AVX2
    // Detection is initialised explicitly because this runs from a static initialiser.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

// g_bHasAvx2 never changes after start-up. g_bAvx2 starts equal to it and is the flag that
// dispatch reads.
const bool g_bHasAvx2 = DetectAvx2();
std::atomic<bool> g_bAvx2{g_bHasAvx2};

}  // namespace

bool PixelRunsUseAvx2() {
    // Relaxed ordering is enough because the flag guards no other data, and both copies give
    // identical results.
    return g_bAvx2.load(std::memory_order_relaxed);
}

bool SelectPixelRuns(bool bAvx2) {
    // Asking for AVX2 on a processor without it leaves the baseline selected.
    g_bAvx2.store(bAvx2 && g_bHasAvx2, std::memory_order_relaxed);
    return PixelRunsUseAvx2();
}

#if FX_RUNS_AVX2
// The flag is read on every call, so a switch takes effect at the next call. A run already started
// finishes on its current copy.
#define FX_DISPATCH(name, ...) \
    (g_bAvx2.load(std::memory_order_relaxed) ? name##Avx2(__VA_ARGS__) : name##Base(__VA_ARGS__))
#else
#define FX_DISPATCH(name, ...) name##Base(__VA_ARGS__)
#endif

// The caller must keep n <= kRunMax and every 2 x 2 block inside the picture, because the body
// checks neither.
void SampleShadeOver(const uint32_t* texels, size_t stride, const int32_t* fx, const int32_t* fy, int n,
                     uint32_t shade, uint32_t alpha, const uint32_t* under, uint32_t* out) {
    FX_DISPATCH(SampleShadeOver, texels, stride, fx, fy, n, shade, alpha, under, out);
}

// The caller must keep n <= kRunMax, the size of the body's local index array.
void TurnedNearestRun(const uint32_t* pic, size_t stride, int32_t baseX, int32_t baseY, int32_t maxX,
                      int32_t maxY, const int32_t* dx2, int32_t dy2, const int32_t* c, const int32_t* s,
                      int n, uint32_t* out) {
    FX_DISPATCH(TurnedNearestRun, pic, stride, baseX, baseY, maxX, maxY, dx2, dy2, c, s, n, out);
}

void LerpRun(const uint32_t* a, const uint32_t* b, uint32_t w, size_t n, uint32_t* out) {
    FX_DISPATCH(LerpRun, a, b, w, n, out);
}

void LerpRunWeights(const uint32_t* a, const uint32_t* b, const uint32_t* w, size_t n, uint32_t* out) {
    FX_DISPATCH(LerpRunWeights, a, b, w, n, out);
}

void PaintRun(const uint32_t* src, uint32_t alpha, uint32_t shade, size_t n, uint32_t* out) {
    FX_DISPATCH(PaintRun, src, alpha, shade, n, out);
}

}  // namespace effects
