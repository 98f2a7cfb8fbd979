#pragma once
// Drawing primitives shared by the effects. Each draws a picture onto a frame, source over
// destination, clipped to the frame.
#include <cstdint>

#include "effects/IEffect.h"
#include "effects/Picture.h"

namespace effects {

// Every pixel of out = colour.
void Fill(const FrameTarget& out, uint32_t colour);

// out = pic (same size).
void Copy(const FrameTarget& out, const CPicture& pic);

// out = a + (b - a) * w / 256 (same sizes), w from 0 to 256.
void Blend(const FrameTarget& out, const CPicture& a, const CPicture& b, uint32_t w);

// pic drawn with its top-left corner at (dx, dy); its pixels' weight times alpha / 256, colours
// times shade / 256.
void DrawShifted(const FrameTarget& out, const CPicture& pic, int dx, int dy, uint32_t alpha = 256,
                 uint32_t shade = 256);

// pic scaled by (sx, sy) about its centre, which lands at (cx, cy) of the frame; bilinear.
// Scales at or below 0 draw nothing.
void DrawScaled(const FrameTarget& out, const CPicture& pic, double sx, double sy, double cx, double cy,
                uint32_t alpha = 256, uint32_t shade = 256);

// Darkens the frame's rectangle [x0, x1) x [y0, y1) by shade / 256 (clipped).
void ShadeRect(const FrameTarget& out, int x0, int y0, int x1, int y1, uint32_t shade);

}  // namespace effects
