/*
 * Allocates a zero-filled pixel buffer of at least one pixel, gives each bitmap the next serial
 * from a process-wide counter, and passes Flush and MarkDirty on to the drawing view when one is
 * set.
 */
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
    // Multiplied in size_t so that width times height cannot overflow int; the trailing ()
    // zero-fills, leaving every pixel transparent.
    const std::size_t count = static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(m_nHeight);
    m_pPixels.reset(new std::uint32_t[count]());
}

CGdiBitmap::~CGdiBitmap() = default;

std::uint32_t CGdiBitmap::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return 0;
    return m_pPixels[static_cast<std::size_t>(y) * m_nWidth + x];
}

void CGdiBitmap::Flush() {
    if (m_pView) m_pView->Flush();
}

void CGdiBitmap::MarkDirty() {
    if (m_pView) m_pView->MarkDirty();
}

void CGdiBitmap::SetView(std::unique_ptr<CDrawingView> pView) {
    m_pView = std::move(pView);
}
