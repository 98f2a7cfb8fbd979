#pragma once
// An item of a combo box's list: text, user data and a selected flag. Items are children of the
// combo box but are drawn by it, in its drop-down list.
#include "toolkit/LabelUI.h"

namespace DuiLib {

class CListLabelElementUI : public CLabelUI {
public:
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;

    EAccessibleRole GetAccessibleRole() const override { return EAccessibleRole::ListItem; }
    UINT GetAccessibleState() const override {
        return CLabelUI::GetAccessibleState() | (m_bSelected ? UISTATE_SELECTED : 0);
    }

    bool IsSelected() const { return m_bSelected; }
    // Sets the flag only; choosing an item goes through CComboUI::SelectItem.
    void Select(bool bSelected = true);

private:
    bool m_bSelected = false;
};

}  // namespace DuiLib
