#pragma once
// A list box: rows of text in a box, one row per item, as many as fit; the others scroll. Items
// are CListLabelElementUI children (text and user data); the list draws them itself and takes
// their input, as a combo box does with its drop-down list. Every item is listed, hidden or not.
//
// Mouse: a press selects the row under it (and gives the list the focus); a double click on a
// row also sends "itemactivate"; the wheel scrolls three rows a step; a press on the scroll bar's
// track, above or below the thumb, scrolls by a page.
// Keys while the list has the focus: Up, Down, Home, End, Page Up and Page Down move the
// selection (from the first row when none is selected); Enter sends "itemactivate" for the
// selected row; a typed character selects the next row whose text starts with it.
//
// SelectItem sends "itemselect" (wParam the new index, lParam the old) when the selection
// changes. "itemactivate" carries the row's index in wParam.
//
// The layout builder does not make it on its own: a window's builder callback answers "List".
// UI thread only.
#include "toolkit/ContainerUI.h"
#include "toolkit/ListLabelElementUI.h"

namespace DuiLib {

class CListUI : public CContainerUI {
public:
    CListUI();

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    bool IsFocusable() const override { return IsEnabled(); }
    bool WantsKey(TCHAR chKey) const override { return chKey == VK_RETURN; }
    bool HasOwnFocusCue() const override { return m_dwFocusedBorderColor != 0 && m_nBorderSize > 0; }
    EAccessibleRole GetAccessibleRole() const override { return EAccessibleRole::List; }
    std::wstring GetAccessibleName() const override { return LabelOrToolTip(); }

    int GetCurSel() const { return m_iCurSel; }
    // Selects the row and scrolls it into view; -1 clears the selection. False, with nothing
    // changed, for an index out of range.
    bool SelectItem(int iIndex, bool bTakeFocus = false);
    // The text of the item at the index; empty text out of range.
    std::wstring GetItemText(int iIndex) const;

    // Rows scrolled out at the top, and the number of rows the box shows.
    int GetScrollTop() const { return m_nScrollTop; }
    void SetScrollTop(int nRow);
    int GetVisibleRows() const;
    // Scrolls as little as needed to show the row.
    void EnsureVisible(int iIndex);
    // The row's rectangle in client coordinates while it is in view; an empty one otherwise.
    RECT GetItemRect(int iIndex) const;

    bool AddAt(CControlUI* pControl, int iIndex) override;
    bool Remove(CControlUI* pControl) override;
    // Also clears the selection (without "itemselect") and scrolls to the top.
    void RemoveAll() override;

    bool SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void DoPaint(HDC hDC, const RECT& rcPaint) override;
    void PaintText(HDC hDC) override;
    void PaintBorder(HDC hDC) override;
    void DoEvent(TEventUI& event) override;
    CControlUI* FindControl(const FindProc& proc, const POINT* pPoint, UINT uFlags) override;

private:
    CListLabelElementUI* Item(int iIndex) const;
    // The rectangle inside the border, less the scroll bar when there is one.
    RECT RowsRect() const;
    bool HasScrollBar() const;
    RECT TrackRect() const;
    RECT ThumbRect() const;
    int RowAtPoint(POINT pt) const;
    int MaxScrollTop() const;
    void KeyDown(TEventUI& event);
    void TypeAhead(wchar_t ch);
    void SendActivate(int iIndex);

    int m_iCurSel = -1;
    int m_iHot = -1;
    int m_nScrollTop = 0;

    int m_iFont = -1;
    int m_nItemHeight = 24;
    RECT m_rcTextPadding;
    std::wstring m_strItemImage;
    DWORD m_dwItemTextColor = 0xFF000000;
    DWORD m_dwItemSelectedTextColor = 0xFF000000;
    DWORD m_dwItemHotBkColor = 0xFFE5F1FB;
    DWORD m_dwItemSelectedBkColor = 0xFFCCE4F7;
    DWORD m_dwScrollBarColor = 0xFFC0C0C0;
    DWORD m_dwFocusedBorderColor = 0;
};

}  // namespace DuiLib
