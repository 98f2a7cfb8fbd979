/*
 * Builds a font description: the family in UTF-8, the size clamped to at least 1, and a key that
 * joins them with the style letters.
 */
#include "toolkit/GdiFont.h"

#include <algorithm>

#include "toolkit/Utf8.h"

CGdiFont::CGdiFont(const std::wstring& strFamily, int nSize, bool bBold, bool bItalic, bool bUnderline)
    : CGdiObject(EKind::Font),
      m_strFamily(toolkit::ToUtf8(strFamily)),
      m_nSize(std::max(nSize, 1)),
      m_bBold(bBold),
      m_bItalic(bItalic),
      m_bUnderline(bUnderline) {
    // For example, family Sans at size 12, bold and underlined, gives the key Sans|12bu.
    m_strKey = m_strFamily + "|" + std::to_string(m_nSize) + (bBold ? "b" : "") + (bItalic ? "i" : "") +
               (bUnderline ? "u" : "");
}
