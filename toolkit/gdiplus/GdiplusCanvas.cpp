/*
 * Puts the toolkit's canvas interface on a gdip painter that draws straight into a CGdiBitmap's
 * pixels. The constructor builds the painter once from the target's pixel view. Each drawing call
 * then turns RECTs into painter boxes and bitmaps into pixel views and forwards them, doing
 * nothing when the painter is null. Save, Restore, ClipRect, Translate and Scale are passed
 * through unchanged, so keeping them paired and in order is the painter's job.
 */
#include "toolkit/gdiplus/GdiplusCanvas.h"

namespace toolkit {

// Takes only the pointer from Pixels(), the size and the opacity flag, so the view is good only as
// long as the bitmap's pixel buffer is.
gdip::Pixels PixelsOf(CGdiBitmap& bitmap) {
    gdip::Pixels pixels;
    pixels.bits = bitmap.Pixels();
    pixels.width = bitmap.Width();
    pixels.height = bitmap.Height();
    pixels.opaque = bitmap.Opaque();
    return pixels;
}

// Keeps RECT's edge coordinates rather than turning them into width and height; for example
// {10,20,30,40} stays {10,20,30,40}, an area 20 by 20.
gdip::Box BoxOf(const RECT& rc) {
    return gdip::Box{rc.left, rc.top, rc.right, rc.bottom};
}

// Every canvas this factory makes is a CGdiplusCanvas, which the static_cast in PainterOf relies
// on.
std::unique_ptr<ICanvas> CreateCanvas(CGdiBitmap& target) {
    return std::make_unique<CGdiplusCanvas>(target);
}

// The painter is created once here; if creation gives null, every method below quietly does
// nothing.
CGdiplusCanvas::CGdiplusCanvas(CGdiBitmap& target) : m_pPainter(gdip::CreatePainter(PixelsOf(target))) {}

void CGdiplusCanvas::Clear() {
    if (m_pPainter) m_pPainter->Clear();
}

void CGdiplusCanvas::Save() {
    if (m_pPainter) m_pPainter->Save();
}

void CGdiplusCanvas::Restore() {
    if (m_pPainter) m_pPainter->Restore();
}

void CGdiplusCanvas::ClipRect(const RECT& rc) {
    if (m_pPainter) m_pPainter->ClipRect(BoxOf(rc));
}

void CGdiplusCanvas::Translate(double dx, double dy) {
    if (m_pPainter) m_pPainter->Translate(dx, dy);
}

void CGdiplusCanvas::Scale(double sx, double sy) {
    if (m_pPainter) m_pPainter->Scale(sx, sy);
}

void CGdiplusCanvas::FillRect(const RECT& rc, DWORD dwColor) {
    if (m_pPainter) m_pPainter->FillRect(BoxOf(rc), dwColor);
}

void CGdiplusCanvas::StrokeRect(const RECT& rc, int nWidth, DWORD dwColor) {
    if (m_pPainter) m_pPainter->StrokeRect(BoxOf(rc), nWidth, dwColor);
}

void CGdiplusCanvas::DrawPicture(CGdiBitmap& picture, const RECT& rcSource, const RECT& rcDest,
                                 EFilter filter) {
    // Only EFilter::Bilinear asks for smoothing; every other filter value is passed as false.
    if (m_pPainter)
        m_pPainter->DrawPicture(PixelsOf(picture), BoxOf(rcSource), BoxOf(rcDest),
                                filter == EFilter::Bilinear);
}

void CGdiplusCanvas::PaintBitmap(CGdiBitmap& bitmap, const RECT& rcSource, const RECT& rcDest, BYTE nAlpha,
                                 bool bSourceAlpha) {
    if (!m_pPainter) return;
    gdip::Pixels pixels = PixelsOf(bitmap);
    // The pixels count as opaque when the bitmap says so or when the caller ignores source alpha.
    // The view is a local copy, so the bitmap's own flag is left unchanged.
    pixels.opaque = pixels.opaque || !bSourceAlpha;
    m_pPainter->PaintBitmap(pixels, BoxOf(rcSource), BoxOf(rcDest), nAlpha);
}

}  // namespace toolkit
