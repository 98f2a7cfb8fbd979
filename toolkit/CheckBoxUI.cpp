/*
 * Gives the check box its class name and "CheckBox" interface; everything else comes from the
 * option.
 */
#include "toolkit/CheckBoxUI.h"

namespace DuiLib {

LPCTSTR CCheckBoxUI::GetClass() const {
    return L"CheckBoxUI";
}

void* CCheckBoxUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName != nullptr && std::wstring(pstrName) == L"CheckBox") return this;
    return COptionUI::GetInterface(pstrName);
}

}  // namespace DuiLib
