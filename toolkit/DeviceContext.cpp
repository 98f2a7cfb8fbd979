/*
 * Holds what one drawing context draws into and the font selected into it. A memory context owns a
 * 1 by 1 stock bitmap, while a window context has no bitmap and asks its callback for the window's
 * current buffer each time. Every selected bitmap or font has its m_nSelected count raised while
 * selected and lowered when replaced or when the context is destroyed. Canvas() keeps one canvas
 * and makes a new one whenever the target's serial changes, and selecting a bitmap drops it too.
 */
#include "toolkit/DeviceContext.h"

#include "toolkit/TextRenderer.h"

// The stock bitmap is counted as selected like any bitmap later passed to Select, so the
// destructor and Select can lower the count without telling the two apart.
CDeviceContext::CDeviceContext() : m_pStock(std::make_unique<CGdiBitmap>(1, 1)) {
    m_hBitmap = m_pStock.get();
    m_hBitmap->m_nSelected++;
    SelectStockFont();
}

CDeviceContext::CDeviceContext(std::function<CGdiBitmap*()> fnTarget) : m_fnTarget(std::move(fnTarget)) {
    SelectStockFont();
}

void CDeviceContext::SelectStockFont() {
    m_pStockFont = std::make_unique<CGdiFont>(CTextRenderer::kDefaultFamily, CTextRenderer::kDefaultSize,
                                              false, false, false);
    m_hFont = m_pStockFont.get();
    m_hFont->m_nSelected++;
}

CDeviceContext::~CDeviceContext() {
    // The canvas is released before the selection counts are lowered, while its bitmap is still
    // counted as selected.
    DropCanvas();
    if (m_hBitmap != nullptr) m_hBitmap->m_nSelected--;
    m_hFont->m_nSelected--;
}

CGdiBitmap* CDeviceContext::Target() {
    return m_fnTarget ? m_fnTarget() : m_hBitmap;
}

toolkit::ICanvas* CDeviceContext::Canvas() {
    CGdiBitmap* target = Target();
    // A changed serial means a different bitmap, such as a new back buffer after a resize, so the
    // old canvas is dropped. With no canvas the stored serial is 0 and dropping changes nothing.
    if (target == nullptr || target->Serial() != m_nCanvasTarget) DropCanvas();
    if (target == nullptr) return nullptr;
    if (!m_pCanvas) {
        m_pCanvas = toolkit::CreateCanvas(*target);
        m_nCanvasTarget = target->Serial();
    } else {
        target->MarkDirty();  // someone may have written the pixels directly
    }
    return m_pCanvas.get();
}

HGDIOBJ CDeviceContext::Select(HGDIOBJ h) {
    if (h == nullptr) return nullptr;
    switch (h->Kind()) {
        case CGdiObject::EKind::Bitmap: {
            if (m_fnTarget) return nullptr;  // a window context draws into its window only
            HBITMAP previous = m_hBitmap;
            m_hBitmap = static_cast<HBITMAP>(h);
            // The new object is counted before the old one is released, so selecting the bitmap
            // already selected never brings its count down to zero on the way.
            m_hBitmap->m_nSelected++;
            previous->m_nSelected--;
            // The canvas was made on the previous bitmap; Canvas() makes one on the new bitmap
            // when next asked.
            DropCanvas();
            return previous;
        }
        case CGdiObject::EKind::Font: {
            HFONT previous = m_hFont;
            m_hFont = static_cast<HFONT>(h);
            m_hFont->m_nSelected++;
            previous->m_nSelected--;
            return previous;
        }
        case CGdiObject::EKind::Region:
            return nullptr;
    }
    return nullptr;
}

void CDeviceContext::DropCanvas() {
    m_pCanvas.reset();
    m_nCanvasTarget = 0;
}
