/*
 * Gives a bitmap's pixels a cairo image surface, made on the first CairoSurface call and kept as
 * the bitmap's drawing view, and turns 0xAARRGGBB colours into cairo sources.
 */
#include "toolkit/cairo/CairoSurface.h"

namespace toolkit {

namespace {

// An opaque bitmap is wrapped as RGB24, so cairo ignores its top byte and treats every pixel as
// opaque.
class CCairoView : public CGdiBitmap::CDrawingView {
public:
    explicit CCairoView(CGdiBitmap& bitmap)
        : m_pSurface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap.Pixels()),
                                                         bitmap.Opaque() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                         bitmap.Width(), bitmap.Height(), bitmap.Stride())) {}
    ~CCairoView() override {
        cairo_surface_finish(m_pSurface);  // a context that still holds it can no longer reach the pixels
        cairo_surface_destroy(m_pSurface);
    }
    void Flush() override { cairo_surface_flush(m_pSurface); }
    void MarkDirty() override { cairo_surface_mark_dirty(m_pSurface); }
    cairo_surface_t* Surface() const { return m_pSurface; }

private:
    cairo_surface_t* m_pSurface;
};

}  // namespace

cairo_surface_t* CairoSurface(CGdiBitmap& bitmap) {
    auto* view = static_cast<CCairoView*>(bitmap.View());  // cairo is the only drawing implementation
    if (view == nullptr) {
        auto made = std::make_unique<CCairoView>(bitmap);
        view = made.get();
        bitmap.SetView(std::move(made));
    }
    view->MarkDirty();
    return view->Surface();
}

// Example: 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255, about 0.502; the components
// are not premultiplied.
void SetCairoColor(cairo_t* cr, DWORD dwColor) {
    cairo_set_source_rgba(cr, ((dwColor >> 16) & 0xFF) / 255.0, ((dwColor >> 8) & 0xFF) / 255.0,
                          (dwColor & 0xFF) / 255.0, ((dwColor >> 24) & 0xFF) / 255.0);
}

}  // namespace toolkit
