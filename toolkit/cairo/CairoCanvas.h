#pragma once
// The canvas on cairo: one cairo context on the target bitmap's surface. The text renderer on
// pango draws through the same context (see PangoTextRenderer.cpp). UI thread only.
#include <cairo.h>

#include "toolkit/Canvas.h"

namespace toolkit {

class CCairoCanvas : public ICanvas {
public:
    explicit CCairoCanvas(CGdiBitmap& target);
    ~CCairoCanvas() override;
    CCairoCanvas(const CCairoCanvas&) = delete;
    CCairoCanvas& operator=(const CCairoCanvas&) = delete;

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

    cairo_t* Context() const { return m_pCairo; }

    // The cairo context of a canvas of this build (every canvas is a cairo canvas).
    static cairo_t* ContextOf(ICanvas& canvas) { return static_cast<CCairoCanvas&>(canvas).Context(); }

private:
    cairo_t* m_pCairo;
};

}  // namespace toolkit
