#pragma once
// A button with a selected state. A click sends "click" first and then changes the state (an
// option in a group becomes selected and the others of its group unselected; one without a
// group toggles), so a "click" handler still reads the state from before the click. A change of
// state sends "selectchanged". Space presses a focused option as a click does; Enter is left to
// the window (its default button).
#include "toolkit/ButtonUI.h"

namespace DuiLib {

class COptionUI : public CButtonUI {
public:
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;

    bool IsSelected() const { return m_bSelected; }
    // Sets the state; with bTriggerEvent a change sends "selectchanged".
    virtual void Selected(bool bSelected, bool bTriggerEvent = true);
    const std::wstring& GetGroup() const { return m_strGroup; }
    void SetGroup(LPCTSTR pstrGroup);
    void SetSelectedImage(LPCTSTR pstrImage);

    bool WantsKey(TCHAR) const override { return false; }
    EAccessibleRole GetAccessibleRole() const override { return EAccessibleRole::RadioButton; }
    UINT GetAccessibleState() const override;

    bool SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintStatusImage(HDC hDC) override;
    void DoEvent(TEventUI& event) override;
    bool Activate() override;

protected:
    bool m_bSelected = false;
    std::wstring m_strGroup;
    std::wstring m_strSelectedImage;
    std::wstring m_strSelectedHotImage;
};

}  // namespace DuiLib
