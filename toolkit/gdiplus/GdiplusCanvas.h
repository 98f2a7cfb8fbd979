#pragma once
// The canvas on GDI+: a painter (GdipShim.h) on the target bitmap's own pixels. GDI+ draws
// straight into them and keeps no copy, so the bitmap needs no drawing view: its pixels are
// current after every call. The text renderer draws through the same painter. UI thread only.
#include "toolkit/Canvas.h"
#include "toolkit/gdiplus/GdipShim.h"

namespace toolkit {

class CGdiplusCanvas : public ICanvas {
public:
    explicit CGdiplusCanvas(CGdiBitmap& target);

    void Clear() override;
    void Save() override;
    void Restore() override;
    void ClipRect(const RECT& rc) override;
    void Translate(double dx, double dy) override;
    void Scale(double sx, double sy) override;
    void FillRect(const RECT& rc, DWORD dwColor) override;
    void StrokeRect(const RECT& rc, int nWidth, DWORD dwColor) override;
    void DrawPicture(CGdiBitmap& picture, const RECT& rcSource, const RECT& rcDest, EFilter filter) override;
    void PaintBitmap(CGdiBitmap& bitmap, const RECT& rcSource, const RECT& rcDest, BYTE nAlpha,
                     bool bSourceAlpha) override;

    // The painter of a canvas of this build (every canvas is a GDI+ canvas); null when GDI+ did
    // not start.
    static gdip::IPainter* PainterOf(ICanvas& canvas) {
        return static_cast<CGdiplusCanvas&>(canvas).m_pPainter.get();
    }

private:
    std::unique_ptr<gdip::IPainter> m_pPainter;
};

// The shim's view of a bitmap's pixels and of a rectangle.
gdip::Pixels PixelsOf(CGdiBitmap& bitmap);
gdip::Box BoxOf(const RECT& rc);

}  // namespace toolkit
