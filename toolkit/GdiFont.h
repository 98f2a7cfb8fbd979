#pragma once
// A font: family (with fallbacks, such as "DejaVu Sans, WenQuanYi Micro Hei"), glyph size in
// pixels, weight, slant and underline. The text renderer turns it into its own font. UI thread
// only.
#include <string>

#include "toolkit/GdiObject.h"

class CGdiFont : public CGdiObject {
public:
    CGdiFont(const std::wstring& strFamily, int nSize, bool bBold, bool bItalic, bool bUnderline);

    // UTF-8, families separated by commas.
    const std::string& Family() const { return m_strFamily; }
    int Size() const { return m_nSize; }
    bool Bold() const { return m_bBold; }
    bool Italic() const { return m_bItalic; }
    bool Underline() const { return m_bUnderline; }
    // Identifies the look, for the text layout cache.
    const std::string& Key() const { return m_strKey; }

private:
    std::string m_strFamily;
    int m_nSize;
    bool m_bBold;
    bool m_bItalic;
    bool m_bUnderline;
    std::string m_strKey;
};
