#pragma once
// Drawing on a 32-bit bitmap (premultiplied ARGB, see GdiBitmap.h) with the few operations the
// controls and the GDI functions need. A canvas is made for one target bitmap and keeps a stack of
// states (clip and transformation). The build links one implementation (see README.md).
// UI thread only.
#include <memory>

#include "toolkit/GdiBitmap.h"
#include "toolkit/WinDef.h"

namespace toolkit {

// How a picture is sampled where it is drawn at another size.
enum class EFilter { Nearest, Bilinear };

class ICanvas {
public:
    virtual ~ICanvas() = default;

    // Every pixel inside the clip becomes transparent.
    virtual void Clear() = 0;
    // Save keeps the clip and the transformation; Restore brings back the last one kept.
    virtual void Save() = 0;
    virtual void Restore() = 0;
    // Narrows the clip to the rectangle (in current coordinates).
    virtual void ClipRect(const RECT& rc) = 0;
    virtual void Translate(double dx, double dy) = 0;
    virtual void Scale(double sx, double sy) = 0;

    // Colours are 0xAARRGGBB, straight (not premultiplied). An empty rectangle draws nothing.
    virtual void FillRect(const RECT& rc, DWORD dwColor) = 0;
    // A frame nWidth pixels wide along the inside of the rectangle.
    virtual void StrokeRect(const RECT& rc, int nWidth, DWORD dwColor) = 0;
    // The source part of the picture stretched over the destination. Samples beyond the picture's
    // own edges repeat its edge pixels, so a stretched picture does not fade out at its border
    // (inside the picture, a part's samples may reach the pixels next to it).
    virtual void DrawPicture(CGdiBitmap& picture, const RECT& rcSource, const RECT& rcDest,
                             EFilter filter) = 0;
    // The source part of the bitmap over the destination (bilinear where the sizes differ), its
    // alpha multiplied by nAlpha / 255. Without bSourceAlpha the bitmap counts as opaque.
    virtual void PaintBitmap(CGdiBitmap& bitmap, const RECT& rcSource, const RECT& rcDest, BYTE nAlpha,
                             bool bSourceAlpha) = 0;
};

// A canvas on the bitmap; the bitmap outlives it.
std::unique_ptr<ICanvas> CreateCanvas(CGdiBitmap& target);

}  // namespace toolkit
