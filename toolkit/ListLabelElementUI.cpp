/*
 * Answers to the list-item class and interface names, otherwise falling back to the label's, and
 * keeps a selected flag that only repaints when it is set.
 */
#include "toolkit/ListLabelElementUI.h"

namespace DuiLib {

LPCTSTR CListLabelElementUI::GetClass() const {
    return L"ListLabelElementUI";
}

void* CListLabelElementUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName != nullptr) {
        const std::wstring name = pstrName;
        if (name == L"ListLabelElement" || name == L"ListItem") return this;
    }
    return CLabelUI::GetInterface(pstrName);
}

void CListLabelElementUI::Select(bool bSelected) {
    m_bSelected = bSelected;
    Invalidate();
}

}  // namespace DuiLib
