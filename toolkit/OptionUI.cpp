/*
 * A button that also keeps a selected state. Options that share a non-empty group act as radio
 * buttons, where selecting one clears the others in the manager's tree; without a group, an option
 * toggles like a check box. Separate images are drawn when it is selected, accessibility reports
 * the checked state, and a click or the space key changes the state.
 */
#include "toolkit/OptionUI.h"

#include <vector>

#include "toolkit/AttributeParse.h"
#include "toolkit/PaintManagerUI.h"

namespace DuiLib {

LPCTSTR COptionUI::GetClass() const {
    return L"OptionUI";
}

void* COptionUI::GetInterface(LPCTSTR pstrName) {
    // The group search finds options through this interface name, not through the class name.
    if (pstrName != nullptr && std::wstring(pstrName) == L"Option") return this;
    return CButtonUI::GetInterface(pstrName);
}

void COptionUI::Selected(bool bSelected, bool bTriggerEvent) {
    // An unchanged state returns at once; this also ends the chain when already-cleared options
    // are deselected.
    if (m_bSelected == bSelected) return;
    m_bSelected = bSelected;
    Invalidate();
    if (bSelected && !m_strGroup.empty() && m_pManager != nullptr && m_pManager->GetRoot() != nullptr) {
        std::vector<COptionUI*> others;
        // The others are collected first and changed afterwards, so the invalidations and
        // notifications they cause do not happen during the tree walk.
        m_pManager->GetRoot()->FindControl(
            [&](CControlUI* control) {
                auto* option = static_cast<COptionUI*>(control->GetInterface(L"Option"));
                if (option != nullptr && option != this && option->m_strGroup == m_strGroup)
                    others.push_back(option);
                return false;  // visit every control
            },
            nullptr, UIFIND_ALL);
        for (COptionUI* other : others) other->Selected(false, bTriggerEvent);
    }
    // When bTriggerEvent is set, every option cleared above sends its own "selectchanged" as well.
    if (bTriggerEvent && m_pManager != nullptr) m_pManager->SendNotify(this, L"selectchanged");
}

void COptionUI::SetGroup(LPCTSTR pstrGroup) {
    m_strGroup = pstrGroup == nullptr ? L"" : pstrGroup;
}

void COptionUI::SetSelectedImage(LPCTSTR pstrImage) {
    m_strSelectedImage = pstrImage == nullptr ? L"" : pstrImage;
    Invalidate();
}

bool COptionUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    const std::wstring name = pstrName == nullptr ? L"" : pstrName;
    const std::wstring value = pstrValue == nullptr ? L"" : pstrValue;
    if (name == L"selected") {
        // Selection set from markup sends no notification.
        Selected(ParseBool(value), false);
    } else if (name == L"group") {
        SetGroup(value.c_str());
    } else if (name == L"selectedimage") {
        SetSelectedImage(value.c_str());
    } else if (name == L"selectedhotimage") {
        m_strSelectedHotImage = value;
    } else {
        return CButtonUI::SetAttribute(pstrName, pstrValue);
    }
    return true;
}

void COptionUI::PaintStatusImage(HDC hDC) {
    if (m_bSelected && IsEnabled()) {
        // A selected, enabled option tries its hot image, then its selected image, and falls back
        // to the button's images when neither draws.
        if (m_bHot && !m_strSelectedHotImage.empty() && DrawImage(hDC, m_strSelectedHotImage)) return;
        if (!m_strSelectedImage.empty() && DrawImage(hDC, m_strSelectedImage)) return;
    }
    CButtonUI::PaintStatusImage(hDC);
    // A disabled selected option draws its selected image over the button's images.
    if (m_bSelected && !IsEnabled() && !m_strSelectedImage.empty()) DrawImage(hDC, m_strSelectedImage);
}

UINT COptionUI::GetAccessibleState() const {
    return CButtonUI::GetAccessibleState() | (m_bSelected ? UISTATE_CHECKED : 0);
}

void COptionUI::DoEvent(TEventUI& event) {
    if (event.Type == UIEVENT_KEYDOWN) {
        // Every other key-down stops here and never reaches CButtonUI::DoEvent.
        if (event.chKey == VK_SPACE) Activate();
        return;
    }
    CButtonUI::DoEvent(event);
}

bool COptionUI::Activate() {
    if (!CButtonUI::Activate()) return false;  // "click" first: handlers see the old state
    // In a group, the option is always selected, so clicking a selected radio keeps it selected;
    // without a group, the state toggles.
    Selected(m_strGroup.empty() ? !m_bSelected : true);
    return true;
}

}  // namespace DuiLib
