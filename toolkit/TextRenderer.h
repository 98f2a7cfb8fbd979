#pragma once
// Text measuring and drawing, for one line or wrapped in a width. The implementation keeps a small
// cache of laid-out texts so that a redraw does not shape every text again, and measures and draws
// with the same layouts, so a text measured to fit a width is drawn in that width. The build links
// one implementation (see README.md). UI thread only (one thread at a time).
#include <string>

#include "toolkit/Canvas.h"
#include "toolkit/GdiFont.h"
#include "toolkit/WinDef.h"

class CTextRenderer {
public:
    // Fonts used when a layout names none; the second family covers Japanese and Chinese.
    static constexpr const wchar_t* kDefaultFamily = L"DejaVu Sans, WenQuanYi Micro Hei";
    static constexpr int kDefaultSize = 12;

    // Width and height of the text on one line (no wrapping), in whole pixels; 0 by 0 for empty text.
    static SIZE Measure(const CGdiFont& font, const std::wstring& text);
    // Draws the text in the rectangle with the DT_ format flags (alignment, DT_SINGLELINE,
    // DT_WORDBREAK, DT_END_ELLIPSIS), in colour 0xAARRGGBB, clipped to the rectangle.
    // Draws nothing without a canvas.
    static void Draw(toolkit::ICanvas* pCanvas, const CGdiFont& font, const std::wstring& text,
                     const RECT& rc, DWORD dwColor, UINT uFormat);
    // How many characters of the text could not be shown with the font's families and fallbacks.
    static int MissingGlyphs(const CGdiFont& font, const std::wstring& text);
    // The index of the character boundary nearest to x pixels from the text's start (one line).
    static int HitTest(const CGdiFont& font, const std::wstring& text, int x);
    // The x offset in pixels of the boundary before character nIndex (one line).
    static int OffsetOf(const CGdiFont& font, const std::wstring& text, int nIndex);
    // Drops every cached layout (tests that change fonts on disk; never needed otherwise).
    static void ClearCache();

    // The language of the texts ("ja", "zh-CN", "de", ...; empty: none), so that characters
    // shared between languages are drawn in that language's shapes: Han characters in Japanese
    // text with a Japanese face, in Chinese text with a Chinese one. Applies to every later draw.
    static void SetLanguage(const std::string& strLanguage);
    // The family of the face that draws the first character of the text (UTF-8); empty when
    // none does. For tests and diagnostics.
    static std::string FamilyUsed(const CGdiFont& font, const std::wstring& text);
};
