// PNG files through cairo's reader and writer.
#include <cairo.h>

#include "toolkit/PngFile.h"

namespace toolkit {

namespace {

// A surface on the bitmap's pixels of its own, so that loading and saving work on any thread
// without the bitmap's drawing view.
cairo_surface_t* SurfaceOn(CGdiBitmap& bitmap) {
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap.Pixels()),
                                               CAIRO_FORMAT_ARGB32, bitmap.Width(), bitmap.Height(),
                                               bitmap.Stride());
}

}  // namespace

std::unique_ptr<CGdiBitmap> LoadPng(const std::string& strPath) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(strPath.c_str());
    std::unique_ptr<CGdiBitmap> bitmap;
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
        bitmap = std::make_unique<CGdiBitmap>(cairo_image_surface_get_width(png),
                                              cairo_image_surface_get_height(png));
        // The reader gives pictures without an alpha channel as RGB24; cairo draws those faster.
        bitmap->SetOpaque(cairo_image_surface_get_format(png) == CAIRO_FORMAT_RGB24);
        // Copied by painting, so that any format the reader gives becomes premultiplied ARGB32.
        cairo_surface_t* target = SurfaceOn(*bitmap);
        cairo_t* cr = cairo_create(target);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, png, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_finish(target);
        cairo_surface_destroy(target);
    }
    cairo_surface_destroy(png);
    return bitmap;
}

bool SavePng(CGdiBitmap& bitmap, const std::string& strPath) {
    bitmap.Flush();
    cairo_surface_t* surface = SurfaceOn(bitmap);
    const bool written = cairo_surface_write_to_png(surface, strPath.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

}  // namespace toolkit
