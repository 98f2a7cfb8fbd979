// The GDI functions of WinApi.h, on the canvas and the text renderer.
#include <cstring>

#include "toolkit/DeviceContext.h"
#include "toolkit/GdiRegion.h"
#include "toolkit/TextRenderer.h"
#include "toolkit/WinApi.h"

// The region keeps the full ellipse width and height; WindowShape halves these into radii. The
// caller owns the new object and releases it with DeleteObject.
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
    return new CGdiRegion(RECT{x1, y1, x2, y2}, w, h);
}

// The argument is ignored, so the new context is not tied to any other one; free it with DeleteDC.
HDC CreateCompatibleDC(HDC) {
    return new CDeviceContext();
}

BOOL DeleteDC(HDC hdc) {
    if (hdc == nullptr) return FALSE;
    delete hdc;
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    if (hdc == nullptr || h == nullptr) return nullptr;
    return hdc->Select(h);
}

BOOL DeleteObject(HGDIOBJ h) {
    // Refuses while the object is selected into any context (m_nSelected above zero), so select it
    // out before deleting.
    if (h == nullptr || h->m_nSelected > 0) return FALSE;
    delete h;
    return TRUE;
}

// Only bitmaps are answered. A null pv asks for the needed size, and a buffer smaller than BITMAP
// fails with 0.
int GetObjectW(HGDIOBJ h, int cbBuffer, void* pv) {
    if (h == nullptr || h->Kind() != CGdiObject::EKind::Bitmap) return 0;
    if (pv == nullptr) return static_cast<int>(sizeof(BITMAP));
    if (cbBuffer < static_cast<int>(sizeof(BITMAP))) return 0;
    CGdiBitmap* bitmap = static_cast<CGdiBitmap*>(h);
    // Flushed before Pixels is read, in the same order MaskToShape uses.
    bitmap->Flush();
    BITMAP info;
    info.bmWidth = bitmap->Width();
    info.bmHeight = bitmap->Height();
    info.bmWidthBytes = bitmap->Stride();
    info.bmBits = bitmap->Pixels();
    std::memcpy(pv, &info, sizeof(info));
    return static_cast<int>(sizeof(BITMAP));
}

int SetBkMode(HDC hdc, int mode) {
    if (hdc == nullptr) return 0;
    const int previous = hdc->m_nBkMode;
    hdc->m_nBkMode = mode;
    return previous;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR pszText, int nCount, SIZE* pSize) {
    // Null text is accepted only with a count of 0 and is measured as an empty string. Exactly
    // nCount wide characters are taken, so no terminator is needed.
    if (hdc == nullptr || pSize == nullptr || nCount < 0 || (pszText == nullptr && nCount > 0)) return FALSE;
    *pSize = CTextRenderer::Measure(*hdc->Font(), std::wstring(pszText == nullptr ? L"" : pszText, nCount));
    return TRUE;
}

BOOL AlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                int wSrc, int hSrc, BLENDFUNCTION ftn) {
    // Any non-positive size fails before the canvas is touched. The source and destination
    // rectangles may differ in size.
    if (hdcDest == nullptr || hdcSrc == nullptr || wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0)
        return FALSE;
    toolkit::ICanvas* canvas = hdcDest->Canvas();
    CGdiBitmap* source = hdcSrc->Target();
    if (canvas == nullptr || source == nullptr) return FALSE;
    canvas->PaintBitmap(*source, RECT{xSrc, ySrc, xSrc + wSrc, ySrc + hSrc},
                        RECT{xDest, yDest, xDest + wDest, yDest + hDest}, ftn.SourceConstantAlpha,
                        (ftn.AlphaFormat & AC_SRC_ALPHA) != 0);
    return TRUE;
}

HBITMAP CreateDIBSection32(int cx, int cy, void** ppBits) {
    // Non-positive sizes return null and leave ppBits untouched.
    if (cx <= 0 || cy <= 0) return nullptr;
    HBITMAP bitmap = new CGdiBitmap(cx, cy);
    if (ppBits != nullptr) *ppBits = bitmap->Pixels();
    return bitmap;
}
