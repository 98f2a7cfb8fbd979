/*
 * Carries out the drawing helpers through the device context's canvas. Colours and borders are
 * filled or stroked directly. A picture string is parsed into a file with optional source and dest
 * parts, fetched from the image cache for the current screen scale, and drawn clipped to the paint
 * rectangle. Text goes to the text renderer, using a font from the paint manager or a shared
 * default. GenerateBitmap builds a memory context whose canvas is scaled and shifted, so that the
 * control paints in layout coordinates onto a bitmap sized in screen pixels.
 */
#include "toolkit/RenderEngine.h"

#include <algorithm>
#include <memory>

#include "toolkit/AttributeParse.h"
#include "toolkit/ControlUI.h"
#include "toolkit/DeviceContext.h"
#include "toolkit/ImageCache.h"
#include "toolkit/PaintManagerUI.h"
#include "toolkit/TextRenderer.h"
#include "toolkit/UiScale.h"
#include "toolkit/Utf8.h"
#include "toolkit/WinApi.h"

namespace DuiLib {

namespace {

// A parsed picture string. rcSource and rcDest are left unset and mean something only when bSource
// or bDest is true.
struct CImageSpec {
    std::wstring strFile;
    bool bSource = false;
    RECT rcSource;
    bool bDest = false;
    RECT rcDest;
};

// "file='a.png' source='0,0,10,10' dest='...'" or just "a.png".
CImageSpec ParseImageSpec(const std::wstring& text) {
    CImageSpec spec;
    // Text with no quote is taken whole as the file name. When a key repeats in quoted form, the
    // last one wins.
    if (text.find(L'\'') == std::wstring::npos) {
        spec.strFile = text;
        return spec;
    }
    for (const CQuotedPart& part : SplitQuotedParts(text)) {
        if (part.strKey == L"file") spec.strFile = part.strValue;
        if (part.strKey == L"source") {
            spec.bSource = true;
            spec.rcSource = ParseRect(part.strValue);
        }
        if (part.strKey == L"dest") {
            spec.bDest = true;
            spec.rcDest = ParseRect(part.strValue);
        }
    }
    return spec;
}

// With no manager, a default font is made on first use and shared by every later call.
const CGdiFont& FontOf(CPaintManagerUI* pManager, int iFont) {
    static CGdiFont* fallback =
        new CGdiFont(CTextRenderer::kDefaultFamily, CTextRenderer::kDefaultSize, false, false, false);
    if (pManager == nullptr) return *fallback;
    return *pManager->GetFont(iFont);
}

}  // namespace

HBITMAP CRenderEngine::GenerateBitmap(CPaintManagerUI* pManager, CControlUI* pControl, RECT rc) {
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    if (pControl == nullptr || width <= 0 || height <= 0) return nullptr;
    (void)pManager;  // the control paints with its own manager's fonts and pictures
    // In screen pixels, as the window shows it, so that effects work on every pixel shown.
    const double scale = toolkit::CurrentScale();
    // The bitmap is in screen pixels while the canvas works in layout units. For example, a 100x40
    // rc at scale 2 gives a 200x80 bitmap.
    HBITMAP bitmap = CreateDIBSection32(toolkit::ToScreen(width), toolkit::ToScreen(height), nullptr);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    toolkit::ICanvas* canvas = memory->Canvas();
    canvas->Save();
    // Scaling comes before translating, so the shift is in layout units and rc's top-left corner
    // lands on the bitmap's origin.
    canvas->Scale(scale, scale);
    canvas->Translate(-rc.left, -rc.top);
    pControl->DoPaint(memory, rc);
    canvas->Restore();
    // The bitmap is deselected before the context is deleted, so it outlives the context and
    // passes to the caller.
    SelectObject(memory, previous);
    DeleteDC(memory);
    return bitmap;
}

void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, DWORD dwColor) {
    toolkit::ICanvas* canvas = hDC == nullptr ? nullptr : hDC->Canvas();
    // An alpha byte of zero is fully transparent, so for example 0x00FF0000 draws nothing.
    if (canvas == nullptr || (dwColor >> 24) == 0) return;
    canvas->FillRect(rc, dwColor);
}

void CRenderEngine::DrawBorder(HDC hDC, const RECT& rc, int nSize, DWORD dwColor) {
    toolkit::ICanvas* canvas = hDC == nullptr ? nullptr : hDC->Canvas();
    if (canvas == nullptr) return;
    canvas->StrokeRect(rc, nSize, dwColor);
}

bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI*, const RECT& rcItem, const RECT& rcPaint,
                                    const std::wstring& strImage) {
    toolkit::ICanvas* canvas = hDC == nullptr ? nullptr : hDC->Canvas();
    if (canvas == nullptr) return false;
    const CImageSpec spec = ParseImageSpec(strImage);
    if (spec.strFile.empty()) return false;
    const std::wstring path =
        spec.strFile[0] == L'/' ? spec.strFile : CPaintManagerUI::GetResourcePath() + spec.strFile;
    const double scale = toolkit::CurrentScale();
    int density = 1;
    // density is set to how many picture pixels the chosen variant has per 1x pixel, and it
    // divides the sizes below.
    CGdiBitmap* image = CImageCache::GetForScale(toolkit::ToUtf8(path), scale, density);
    if (image == nullptr) return false;
    // Layouts give source parts in the picture's 1x pixels.
    const int iw = image->Width() / density;
    const int ih = image->Height() / density;
    RECT source{0, 0, iw, ih};
    // The source is clamped to the picture. On a 64-pixel-wide picture, source='0,0,500,10'
    // becomes 0,0,64,10.
    if (spec.bSource) {
        source =
            RECT{std::clamp<LONG>(spec.rcSource.left, 0, iw), std::clamp<LONG>(spec.rcSource.top, 0, ih),
                 std::clamp<LONG>(spec.rcSource.right, 0, iw), std::clamp<LONG>(spec.rcSource.bottom, 0, ih)};
    }
    RECT dest = rcItem;
    if (spec.bDest) {
        dest = RECT{rcItem.left + spec.rcDest.left, rcItem.top + spec.rcDest.top,
                    rcItem.left + spec.rcDest.right, rcItem.top + spec.rcDest.bottom};
    }
    const int sw = source.right - source.left;
    const int sh = source.bottom - source.top;
    const int dw = dest.right - dest.left;
    const int dh = dest.bottom - dest.top;
    // The picture was read, so an empty source or dest still answers true, though nothing is
    // drawn.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return true;
    const RECT clip{std::max(dest.left, rcPaint.left), std::max(dest.top, rcPaint.top),
                    std::min(dest.right, rcPaint.right), std::min(dest.bottom, rcPaint.bottom)};
    if (clip.left >= clip.right || clip.top >= clip.bottom) return true;
    // Nearest sampling only where each picture pixel lands on exactly one screen pixel.
    const bool scaled = sw * scale != dw * density || sh * scale != dh * density;
    // Back from 1x units to the variant's own pixels.
    const RECT pictureSource{source.left * density, source.top * density, source.right * density,
                             source.bottom * density};
    canvas->Save();
    canvas->ClipRect(clip);
    canvas->DrawPicture(*image, pictureSource, dest,
                        scaled ? toolkit::EFilter::Bilinear : toolkit::EFilter::Nearest);
    canvas->Restore();
    return true;
}

void CRenderEngine::DrawText(HDC hDC, CPaintManagerUI* pManager, const RECT& rc, const std::wstring& strText,
                             DWORD dwColor, int iFont, UINT uStyle) {
    if (hDC == nullptr) return;
    CTextRenderer::Draw(hDC->Canvas(), FontOf(pManager, iFont), strText, rc, dwColor, uStyle);
}

SIZE CRenderEngine::GetTextSize(CPaintManagerUI* pManager, const std::wstring& strText, int iFont) {
    return CTextRenderer::Measure(FontOf(pManager, iFont), strText);
}

}  // namespace DuiLib
