/*
 * Renders one of two test slides into an effects::CPicture. MakeSlide creates a cairo ARGB32 image
 * surface of the requested size and lets DrawA or DrawB paint it: a gradient background, a
 * translucent pattern, a large letter and a caption. It then copies the surface row by row into
 * the picture. The two drawing helpers share no state. Each sets up its own pattern and font on
 * the context it is given, and places everything in proportion to w and h.
 */
#include "SamplePictures.h"

#include <cairo.h>

#include <cstring>

namespace fxbench {

namespace {

// Circles of radius 22 sit on an 80-pixel grid that starts at 40, so a 640 x 480 slide gets 8 x 6
// of them.
void DrawA(cairo_t* cr, int w, int h) {
    cairo_pattern_t* bg = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgb(bg, 0, 0.10, 0.25, 0.60);
    cairo_pattern_add_color_stop_rgb(bg, 1, 0.05, 0.55, 0.55);
    cairo_set_source(cr, bg);
    cairo_paint(cr);
    cairo_pattern_destroy(bg);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    for (int y = 40; y < h; y += 80) {
        for (int x = 40; x < w; x += 80) {
            // 6.2832 approximates two pi, giving a full circle.
            cairo_arc(cr, x, y, 22, 0, 6.2832);
            cairo_fill(cr);
        }
    }
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, h * 0.55);
    cairo_move_to(cr, w * 0.08, h * 0.7);
    cairo_show_text(cr, "A");
    cairo_set_font_size(cr, h * 0.08);
    cairo_move_to(cr, w * 0.5, h * 0.2);
    cairo_show_text(cr, "Slide one");
}

void DrawB(cairo_t* cr, int w, int h) {
    cairo_pattern_t* bg = cairo_pattern_create_linear(0, h, w, 0);
    cairo_pattern_add_color_stop_rgb(bg, 0, 0.85, 0.35, 0.10);
    cairo_pattern_add_color_stop_rgb(bg, 1, 0.95, 0.75, 0.20);
    cairo_set_source(cr, bg);
    cairo_paint(cr);
    cairo_pattern_destroy(bg);
    cairo_set_source_rgba(cr, 0.4, 0.05, 0.0, 0.3);
    cairo_set_line_width(cr, 18);
    // Starting at -h lets the diagonals, each rising h over a width of h, also cover the
    // lower-left corner.
    for (int x = -h; x < w; x += 60) {
        cairo_move_to(cr, x, h);
        cairo_line_to(cr, x + h, 0);
    }
    // All stripes are stroked as one path in a single call.
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.05, 0.0);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, h * 0.55);
    cairo_move_to(cr, w * 0.55, h * 0.85);
    cairo_show_text(cr, "B");
    cairo_set_font_size(cr, h * 0.08);
    cairo_move_to(cr, w * 0.06, h * 0.15);
    cairo_show_text(cr, "Slide two");
}

}  // namespace

effects::CPicture MakeSlide(int nWidth, int nHeight, bool bSecond) {
    effects::CPicture pic(nWidth, nHeight);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, nWidth, nHeight);
    cairo_t* cr = cairo_create(surface);
    if (bSecond) {
        DrawB(cr, nWidth, nHeight);
    } else {
        DrawA(cr, nWidth, nHeight);
    }
    // The context is destroyed first, while the surface keeps its pixels.
    cairo_destroy(cr);
    // The flush makes pending drawing visible in the surface data before it is read.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The surface's stride may be wider than nWidth * 4, so rows are copied one at a time;
    // pic.Row(y) must hold nWidth * 4 bytes.
    for (int y = 0; y < nHeight; ++y)
        std::memcpy(pic.Row(y), data + static_cast<size_t>(y) * stride, nWidth * 4u);
    cairo_surface_destroy(surface);
    return pic;
}

}  // namespace fxbench
