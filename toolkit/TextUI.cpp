/*
 * A label whose default style wraps words from the top left; it answers to class "TextUI" and
 * interface "Text".
 */
#include "toolkit/TextUI.h"

namespace DuiLib {

CTextUI::CTextUI() {
    m_uTextStyle = DT_LEFT | DT_TOP | DT_WORDBREAK;
}

LPCTSTR CTextUI::GetClass() const {
    return L"TextUI";
}

void* CTextUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName != nullptr && std::wstring(pstrName) == L"Text") return this;
    return CLabelUI::GetInterface(pstrName);
}

}  // namespace DuiLib
