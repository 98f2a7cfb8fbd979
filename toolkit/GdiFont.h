#pragma once
// A font: family (with fallbacks, such as "DejaVu Sans, WenQuanYi Micro Hei"), glyph size in
// pixels, weight, slant and underline, as a pango font description. UI thread only.
#include <pango/pango.h>

#include <string>

#include "toolkit/GdiObject.h"

class CGdiFont : public CGdiObject {
public:
    CGdiFont(const std::wstring& strFamily, int nSize, bool bBold, bool bItalic, bool bUnderline);
    ~CGdiFont() override;

    const PangoFontDescription* Description() const { return m_pDesc; }
    int Size() const { return m_nSize; }
    bool Underline() const { return m_bUnderline; }
    // Identifies the look, for the text layout cache.
    const std::string& Key() const { return m_strKey; }

private:
    PangoFontDescription* m_pDesc = nullptr;
    int m_nSize;
    bool m_bUnderline;
    std::string m_strKey;
};
