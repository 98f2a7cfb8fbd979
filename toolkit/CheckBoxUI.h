#pragma once
// A check box: an option without a group. A click sends "click" before the box changes, so the
// new state is the opposite of GetCheck read in the "click" handler.
#include "toolkit/OptionUI.h"

namespace DuiLib {

class CCheckBoxUI : public COptionUI {
public:
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;

    EAccessibleRole GetAccessibleRole() const override { return EAccessibleRole::CheckBox; }

    bool GetCheck() const { return m_bSelected; }
    // Sets the state without a "click"; with bTriggerEvent a change sends "selectchanged".
    void SetCheck(bool bCheck, bool bTriggerEvent = true) { Selected(bCheck, bTriggerEvent); }
};

}  // namespace DuiLib
