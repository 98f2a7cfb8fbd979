#include "toolkit/GdiBitmap.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<std::uint64_t> g_nNextSerial{1};
}  // namespace

CGdiBitmap::CGdiBitmap(int cx, int cy)
    : CGdiObject(EKind::Bitmap),
      m_nWidth(std::max(cx, 1)),
      m_nHeight(std::max(cy, 1)),
      m_nSerial(g_nNextSerial++) {
    const std::size_t count = static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(m_nHeight);
    m_pPixels.reset(new std::uint32_t[count]());
    m_pSurface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(m_pPixels.get()),
                                                     CAIRO_FORMAT_ARGB32, m_nWidth, m_nHeight, Stride());
}

CGdiBitmap::~CGdiBitmap() {
    cairo_surface_finish(m_pSurface);  // a context that still holds it can no longer reach the pixels
    cairo_surface_destroy(m_pSurface);
}

std::uint32_t CGdiBitmap::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return 0;
    return m_pPixels[static_cast<std::size_t>(y) * m_nWidth + x];
}

cairo_surface_t* CGdiBitmap::Surface() {
    cairo_surface_mark_dirty(m_pSurface);
    return m_pSurface;
}

bool CGdiBitmap::WritePng(const char* pszPath) {
    cairo_surface_flush(m_pSurface);
    return cairo_surface_write_to_png(m_pSurface, pszPath) == CAIRO_STATUS_SUCCESS;
}
