// The text renderer on GDI+ (GdipText.cpp, GdipFaces.cpp), drawing through the canvas's painter.
// GDI+ lays out every call afresh; the faces chosen for texts are what is cached.
#include <mutex>

#include "toolkit/TextRenderer.h"
#include "toolkit/gdiplus/GdiplusCanvas.h"

namespace {

// State shared by every renderer call: the mutex guards the shim calls and the language that
// SpecOf reads.
struct CTextState {
    std::mutex mtx;  // the renderer is used from one thread at a time; tests measure from theirs
    std::string strLanguage;
};

CTextState& State() {
    // Never deleted, so calls made while statics are being destroyed still find it.
    static CTextState* state = new CTextState();  // lives to the end of the process
    return *state;
}

// Reads the language without locking, so callers must hold State().mtx; each caller below takes
// the lock before calling it.
toolkit::gdip::FontSpec SpecOf(const CGdiFont& font) {
    toolkit::gdip::FontSpec spec;
    spec.families = font.Family();
    spec.size = font.Size();
    spec.bold = font.Bold();
    spec.italic = font.Italic();
    spec.underline = font.Underline();
    spec.language = State().strLanguage;
    return spec;
}

}  // namespace

SIZE CTextRenderer::Measure(const CGdiFont& font, const std::wstring& text) {
    // Empty text measures 0 by 0 without reaching GDI+.
    if (text.empty()) return SIZE{};
    std::lock_guard<std::mutex> lock(State().mtx);
    int width = 0;
    int height = 0;
    toolkit::gdip::MeasureLine(SpecOf(font), text, width, height);
    return SIZE{width, height};
}

void CTextRenderer::Draw(toolkit::ICanvas* pCanvas, const CGdiFont& font, const std::wstring& text,
                         const RECT& rc, DWORD dwColor, UINT uFormat) {
    // Nothing is drawn for a null canvas, empty text or a rectangle with no width or height.
    if (pCanvas == nullptr || text.empty() || rc.right <= rc.left || rc.bottom <= rc.top) return;
    // PainterOf casts without checking, so the canvas must be a CGdiplusCanvas.
    toolkit::gdip::IPainter* painter = toolkit::CGdiplusCanvas::PainterOf(*pCanvas);
    if (painter == nullptr) return;
    toolkit::gdip::TextFormat format;
    // Centre wins over right when both flags are set, so DT_CENTER|DT_RIGHT gives 1; with neither
    // flag set, 0 means left, and in the vertical case top.
    format.horizontal = (uFormat & DT_CENTER) ? 1 : (uFormat & DT_RIGHT) ? 2 : 0;
    format.vertical = (uFormat & DT_VCENTER) ? 1 : (uFormat & DT_BOTTOM) ? 2 : 0;
    // DT_SINGLELINE overrides DT_WORDBREAK, so a single-line request never wraps.
    format.wrap = (uFormat & DT_WORDBREAK) != 0 && (uFormat & DT_SINGLELINE) == 0;
    format.ellipsis = (uFormat & DT_END_ELLIPSIS) != 0;
    // Locked only after the flags are decoded; the lock covers SpecOf and the painter call.
    std::lock_guard<std::mutex> lock(State().mtx);
    painter->PaintText(SpecOf(font), text, toolkit::BoxOf(rc), dwColor, format);
}

int CTextRenderer::MissingGlyphs(const CGdiFont& font, const std::wstring& text) {
    if (text.empty()) return 0;
    std::lock_guard<std::mutex> lock(State().mtx);
    return toolkit::gdip::CountMissingGlyphs(SpecOf(font), text);
}

int CTextRenderer::HitTest(const CGdiFont& font, const std::wstring& text, int x) {
    // An x at or left of the text's start maps to index 0.
    if (text.empty() || x <= 0) return 0;
    std::lock_guard<std::mutex> lock(State().mtx);
    return toolkit::gdip::IndexAtOffset(SpecOf(font), text, x);
}

int CTextRenderer::OffsetOf(const CGdiFont& font, const std::wstring& text, int nIndex) {
    // Index 0 or below is at offset 0 without measuring.
    if (text.empty() || nIndex <= 0) return 0;
    std::lock_guard<std::mutex> lock(State().mtx);
    return toolkit::gdip::OffsetOfIndex(SpecOf(font), text, nIndex);
}

void CTextRenderer::ClearCache() {
    std::lock_guard<std::mutex> lock(State().mtx);
    // Drops the cached face choices, so later calls choose faces afresh.
    toolkit::gdip::ForgetFaces();
}

void CTextRenderer::SetLanguage(const std::string& strLanguage) {
    std::lock_guard<std::mutex> lock(State().mtx);
    // Every FontSpec built after this carries the new language.
    State().strLanguage = strLanguage;
}

std::string CTextRenderer::FamilyUsed(const CGdiFont& font, const std::wstring& text) {
    if (text.empty()) return std::string();
    std::lock_guard<std::mutex> lock(State().mtx);
    return toolkit::gdip::FaceForFirstCharacter(SpecOf(font), text);
}
