#pragma once
// A combo box: shows the selected item's text and opens a drop-down list of its items (drawn
// above the window's other controls, below the box, or above it when there is no room below).
//
// Mouse: a click on the box opens or closes the list; in the list the item under the mouse is
// highlighted, a click chooses it, the wheel scrolls; a click elsewhere closes the list.
// Keys while the box has the focus: Up, Down, Home and End choose the previous, next, first or
// last item at once; Enter, Space or F4 open the list; in the open list Up, Down, Home and End
// move the highlight, Enter or Space chooses, Escape or F4 closes. A typed character picks the
// next item whose text starts with it (chosen at once when closed, highlighted when open).
//
// Items are CListLabelElementUI children. An item added while the combo box is hidden stays
// hidden (and cannot be chosen) until the box becomes visible or SetInternVisible(true) is called
// on it. SelectItem sends "itemselect" (wParam the new index, lParam the old) only when the
// selection changes to a visible, enabled item.
#include "toolkit/ContainerUI.h"
#include "toolkit/ListLabelElementUI.h"
#include "toolkit/OverlayUI.h"

namespace DuiLib {

class CComboUI : public CContainerUI, public IOverlayUI {
public:
    CComboUI();
    ~CComboUI() override;

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    bool IsFocusable() const override { return IsEnabled(); }
    bool WantsKey(TCHAR chKey) const override {
        return chKey == VK_RETURN || (chKey == VK_ESCAPE && m_bDropped);
    }
    EAccessibleRole GetAccessibleRole() const override { return EAccessibleRole::ComboBox; }
    // Its label's text (else its tooltip); the chosen item is its value (and the selected item
    // among its children).
    std::wstring GetAccessibleName() const override { return LabelOrToolTip(); }
    UINT GetAccessibleState() const override {
        return CContainerUI::GetAccessibleState() | (m_bDropped ? UISTATE_EXPANDED : 0);
    }

    // The selected item's text; the combo box's own text when nothing is selected.
    std::wstring GetText() const override;
    int GetCurSel() const { return m_iCurSel; }
    // Selects the item; true when it is (or already was) the selected one. False, with nothing
    // changed, for an index out of range or an item that is hidden or disabled.
    bool SelectItem(int iIndex, bool bTakeFocus = false);

    bool AddAt(CControlUI* pControl, int iIndex) override;
    bool Remove(CControlUI* pControl) override;
    void RemoveAll() override;

    bool IsDropped() const { return m_bDropped; }
    // Opens or closes the list; false when it cannot open (hidden, disabled, no items).
    bool SetDropped(bool bDropped);
    // The rectangle of the list's item at the index, while the list is open (empty otherwise).
    RECT GetDropItemRect(int iIndex);

    bool SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void SetVisible(bool bVisible = true) override;
    void SetEnabled(bool bEnable = true) override;
    void DoPaint(HDC hDC, const RECT& rcPaint) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintText(HDC hDC) override;
    void DoEvent(TEventUI& event) override;
    CControlUI* FindControl(const FindProc& proc, const POINT* pPoint, UINT uFlags) override;

    CControlUI* GetOverlayOwner() override { return this; }
    RECT GetOverlayRect() override;
    void PaintOverlay(HDC hDC) override;
    void DoOverlayEvent(TEventUI& event) override;
    void CloseOverlay() override;

private:
    CListLabelElementUI* Item(int iIndex) const;
    bool IsChoosable(int iIndex) const;
    // The next choosable index from iFrom in steps of nStep, or -1.
    int NextChoosable(int iFrom, int nStep) const;
    std::vector<int> ListedIndexes() const;  // visible items, in order
    int ItemAtPoint(POINT pt);
    void KeepHotInView();
    void KeyDown(TEventUI& event);
    void TypeAhead(wchar_t ch);
    // Highlights the item in the open list, or chooses it while the list is closed.
    void MoveTo(int iIndex);

    int m_iCurSel = -1;
    bool m_bDropped = false;
    int m_iHot = -1;
    int m_nScrollTop = 0;  // listed rows scrolled out at the top
    bool m_bHot = false;
    bool m_bPushed = false;

    int m_iFont = -1;
    DWORD m_dwTextColor = 0xFF000000;
    DWORD m_dwDisabledTextColor = 0xFFA0A0A0;
    RECT m_rcTextPadding;
    std::wstring m_strNormalImage;
    std::wstring m_strHotImage;
    std::wstring m_strPushedImage;
    std::wstring m_strDisabledImage;
    int m_nItemHeight = 24;
    int m_nDropHeight = 160;
    DWORD m_dwItemTextColor = 0xFF000000;
    DWORD m_dwItemBkColor = 0xFFFFFFFF;
    DWORD m_dwItemHotBkColor = 0xFFE5F1FB;
    DWORD m_dwItemSelectedBkColor = 0xFFCCE4F7;
    DWORD m_dwDropBorderColor = 0xFF7A7A7A;
};

}  // namespace DuiLib
