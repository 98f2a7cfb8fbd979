#pragma once
// Runs of pixels computed in loops the compiler vectorises: SSE2 on every x86-64, and a second
// copy for AVX2 that is chosen at run time on processors that have it. Each gives exactly the
// per-pixel functions of Pixel.h (Lerp, Bilinear, Shade, Over) on every pixel of the run.
#include <cstddef>
#include <cstdint>

namespace effects {

// The longest run SampleShadeOver takes.
inline constexpr int kRunMax = 64;

// For i < n (n <= kRunMax): out[i] = Over(Scale(Shade(Bilinear(texels + (fy[i] >> 8) * stride +
// (fx[i] >> 8), stride, fx[i] & 255, fy[i] & 255), shade), alpha), under[i]). Every 2 x 2 block
// read must lie inside the picture. out may be under.
void SampleShadeOver(const uint32_t* texels, size_t stride, const int32_t* fx, const int32_t* fy, int n,
                     uint32_t shade, uint32_t alpha, const uint32_t* under, uint32_t* out);

// For i < n: out[i] = Lerp(a[i], b[i], w). out may be a or b.
void LerpRun(const uint32_t* a, const uint32_t* b, uint32_t w, size_t n, uint32_t* out);

// For i < n: out[i] = Lerp(a[i], b[i], w[i]). out may be a or b.
void LerpRunWeights(const uint32_t* a, const uint32_t* b, const uint32_t* w, size_t n, uint32_t* out);

// For i < n: out[i] = Over(Scale(Shade(src[i], shade), alpha), out[i]).
void PaintRun(const uint32_t* src, uint32_t alpha, uint32_t shade, size_t n, uint32_t* out);

// For i < n (n <= kRunMax): the texel of pic (rows `stride` pixels apart) nearest to the point
// turned by (c[i], s[i]) / 65536 about the picture's centre, from the offset (dx2[i], dy2) from it
// in half pixels: fx = baseX + ((dx2 c - dy2 s) >> 9), fy = baseY + ((dx2 s + dy2 c) >> 9) in
// 1/256 pixel, each clamped to [0, max], rounded to the nearest texel. The products must fit 32
// bits (offsets up to 16383 half pixels for turns up to 65536).
void TurnedNearestRun(const uint32_t* pic, size_t stride, int32_t baseX, int32_t baseY, int32_t maxX,
                      int32_t maxY, const int32_t* dx2, int32_t dy2, const int32_t* c, const int32_t* s,
                      int n, uint32_t* out);

// True when the AVX2 copies run.
bool PixelRunsUseAvx2();

// Runs the AVX2 copies from now on when bAvx2 and the processor has AVX2, else the baseline ones
// (by default the best the processor has). Returns PixelRunsUseAvx2(). For tests and benchmarks
// that compare both; any thread may call it.
bool SelectPixelRuns(bool bAvx2);

}  // namespace effects
