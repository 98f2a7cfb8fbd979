#pragma once
// Two recognisable slides for looking at and timing the effects: "A" (cool colours, circles)
// and "B" (warm colours, stripes), drawn with cairo as premultiplied ARGB32.
#include "effects/Picture.h"

namespace fxbench {

effects::CPicture MakeSlide(int nWidth, int nHeight, bool bSecond);

}  // namespace fxbench
