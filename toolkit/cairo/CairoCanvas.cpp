/*
 * Draws onto a bitmap through one cairo context on the bitmap's shared surface, made by
 * CreateCanvas. Save, Restore, ClipRect, Translate and Scale change the context's state for the
 * calls after them. Clear, FillRect, StrokeRect, DrawPicture and PaintBitmap wrap their own
 * changes in save and restore, so they leave that state as it was. Empty rectangles are skipped
 * before anything is drawn.
 */
#include "toolkit/cairo/CairoCanvas.h"

#include "toolkit/cairo/CairoSurface.h"

namespace toolkit {

namespace {

// Empty when the width or height is zero or negative; for example left 5 and right 5 is empty.
bool IsEmpty(const RECT& rc) {
    return rc.right <= rc.left || rc.bottom <= rc.top;
}

}  // namespace

std::unique_ptr<ICanvas> CreateCanvas(CGdiBitmap& target) {
    return std::make_unique<CCairoCanvas>(target);
}

// The context takes its own reference to the surface that CairoSurface makes on first use and the
// bitmap keeps as its view.
CCairoCanvas::CCairoCanvas(CGdiBitmap& target) : m_pCairo(cairo_create(CairoSurface(target))) {}

CCairoCanvas::~CCairoCanvas() {
    cairo_destroy(m_pCairo);
}

// SOURCE replaces pixels instead of blending, so painting transparent black sets every pixel
// inside the current clip to zero, where OVER would leave them unchanged.
void CCairoCanvas::Clear() {
    cairo_save(m_pCairo);
    cairo_set_operator(m_pCairo, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(m_pCairo, 0, 0, 0, 0);
    cairo_paint(m_pCairo);
    cairo_restore(m_pCairo);
}

void CCairoCanvas::Save() {
    cairo_save(m_pCairo);
}

void CCairoCanvas::Restore() {
    cairo_restore(m_pCairo);
}

void CCairoCanvas::ClipRect(const RECT& rc) {
    cairo_rectangle(m_pCairo, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_clip(m_pCairo);
}

void CCairoCanvas::Translate(double dx, double dy) {
    cairo_translate(m_pCairo, dx, dy);
}

void CCairoCanvas::Scale(double sx, double sy) {
    cairo_scale(m_pCairo, sx, sy);
}

void CCairoCanvas::FillRect(const RECT& rc, DWORD dwColor) {
    if (IsEmpty(rc)) return;
    cairo_save(m_pCairo);
    SetCairoColor(m_pCairo, dwColor);
    cairo_rectangle(m_pCairo, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_fill(m_pCairo);
    cairo_restore(m_pCairo);
}

void CCairoCanvas::StrokeRect(const RECT& rc, int nWidth, DWORD dwColor) {
    if (IsEmpty(rc) || nWidth <= 0) return;
    cairo_save(m_pCairo);
    SetCairoColor(m_pCairo, dwColor);
    cairo_set_line_width(m_pCairo, nWidth);
    // The line is centred on the path: half a line inside the edges keeps it within the rectangle.
    const double half = nWidth / 2.0;
    // Example: rc 0,0,10,10 with width 2 gives the path 1,1,8,8, and the stroke covers 0 to 2 and
    // 8 to 10 on each axis.
    cairo_rectangle(m_pCairo, rc.left + half, rc.top + half, rc.right - rc.left - nWidth,
                    rc.bottom - rc.top - nWidth);
    cairo_stroke(m_pCairo);
    cairo_restore(m_pCairo);
}

void CCairoCanvas::DrawPicture(CGdiBitmap& picture, const RECT& rcSource, const RECT& rcDest,
                               EFilter filter) {
    if (IsEmpty(rcSource) || IsEmpty(rcDest)) return;
    const int sw = rcSource.right - rcSource.left;
    const int sh = rcSource.bottom - rcSource.top;
    const int dw = rcDest.right - rcDest.left;
    const int dh = rcDest.bottom - rcDest.top;
    cairo_save(m_pCairo);
    cairo_translate(m_pCairo, rcDest.left, rcDest.top);
    // For a 16 by 16 source drawn into 32 by 24, the factors are 2 and 1.5, and the rectangle of
    // sw by sh in these scaled units then covers exactly the destination.
    if (sw != dw || sh != dh)
        cairo_scale(m_pCairo, static_cast<double>(dw) / sw, static_cast<double>(dh) / sh);
    cairo_set_source_surface(m_pCairo, CairoSurface(picture), -rcSource.left, -rcSource.top);
    cairo_pattern_t* pattern = cairo_get_source(m_pCairo);
    cairo_pattern_set_filter(pattern,
                             filter == EFilter::Bilinear ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    // PAD repeats the edge pixels beyond the surface, so bilinear sampling at the surface's border
    // does not fade towards transparent.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(m_pCairo, 0, 0, sw, sh);
    cairo_fill(m_pCairo);
    cairo_restore(m_pCairo);
}

void CCairoCanvas::PaintBitmap(CGdiBitmap& bitmap, const RECT& rcSource, const RECT& rcDest, BYTE nAlpha,
                               bool bSourceAlpha) {
    if (IsEmpty(rcSource) || IsEmpty(rcDest)) return;
    const int sw = rcSource.right - rcSource.left;
    const int sh = rcSource.bottom - rcSource.top;
    const int dw = rcDest.right - rcDest.left;
    const int dh = rcDest.bottom - rcDest.top;
    cairo_surface_t* surface = CairoSurface(bitmap);
    cairo_surface_t* opaque = nullptr;
    if (!bSourceAlpha) {
        // An opaque source: the same pixels read as RGB24, whose top byte cairo ignores.
        opaque = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap.Pixels()),
                                                     CAIRO_FORMAT_RGB24, bitmap.Width(), bitmap.Height(),
                                                     bitmap.Stride());
        surface = opaque;
    }
    cairo_save(m_pCairo);
    // The clip bounds cairo_paint, which covers the whole clip, to the destination; nAlpha 128
    // gives an opacity of 128/255, about 0.502.
    ClipRect(rcDest);
    cairo_translate(m_pCairo, rcDest.left, rcDest.top);
    cairo_scale(m_pCairo, static_cast<double>(dw) / sw, static_cast<double>(dh) / sh);
    cairo_set_source_surface(m_pCairo, surface, -rcSource.left, -rcSource.top);
    if (dw != sw || dh != sh) cairo_pattern_set_filter(cairo_get_source(m_pCairo), CAIRO_FILTER_BILINEAR);
    cairo_set_operator(m_pCairo, CAIRO_OPERATOR_OVER);
    cairo_paint_with_alpha(m_pCairo, nAlpha / 255.0);
    cairo_restore(m_pCairo);
    // Restore released the context's source, so this drops the last reference to the temporary
    // RGB24 surface.
    if (opaque != nullptr) cairo_surface_destroy(opaque);
}

}  // namespace toolkit
