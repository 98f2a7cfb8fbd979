#include "toolkit/GdiFont.h"

#include <algorithm>

#include "toolkit/Utf8.h"

CGdiFont::CGdiFont(const std::wstring& strFamily, int nSize, bool bBold, bool bItalic, bool bUnderline)
    : CGdiObject(EKind::Font), m_nSize(std::max(nSize, 1)), m_bUnderline(bUnderline) {
    m_pDesc = pango_font_description_new();
    const std::string family = toolkit::ToUtf8(strFamily);
    pango_font_description_set_family(m_pDesc, family.c_str());
    pango_font_description_set_absolute_size(m_pDesc, static_cast<double>(m_nSize) * PANGO_SCALE);
    pango_font_description_set_weight(m_pDesc, bBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(m_pDesc, bItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    m_strKey = family + "|" + std::to_string(m_nSize) + (bBold ? "b" : "") + (bItalic ? "i" : "") +
               (bUnderline ? "u" : "");
}

CGdiFont::~CGdiFont() {
    pango_font_description_free(m_pDesc);
}
