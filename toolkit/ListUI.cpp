/*
 * Implements a list box whose item controls are never laid out or painted as controls. Instead,
 * PaintText draws them as fixed-height rows starting at m_nScrollTop, and RowAtPoint maps points
 * back to rows. The shared state is m_iCurSel, m_iHot and m_nScrollTop. AddAt, Remove and
 * RemoveAll keep the selection index in step with insertions and removals, and SetScrollTop clamps
 * to MaxScrollTop, which is applied again after a resize or a removal. DoEvent turns mouse, wheel,
 * key and character input into SelectItem or SetScrollTop calls, which send "itemselect" and
 * "itemactivate".
 */
#include "toolkit/ListUI.h"

#include <algorithm>
#include <cwctype>

#include "toolkit/AttributeParse.h"
#include "toolkit/PaintManagerUI.h"
#include "toolkit/RenderEngine.h"
#include "toolkit/WinApi.h"

namespace DuiLib {

namespace {

constexpr int kWheelRows = 3;
constexpr int kScrollBarWidth = 8;
constexpr int kMinThumbHeight = 16;

bool Inside(const RECT& rc, POINT pt) {
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

}  // namespace

CListUI::CListUI() : m_rcTextPadding{6, 0, 6, 0} {}

LPCTSTR CListUI::GetClass() const {
    return L"ListUI";
}

void* CListUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName != nullptr && std::wstring(pstrName) == L"List") return this;
    return CContainerUI::GetInterface(pstrName);
}

CListLabelElementUI* CListUI::Item(int iIndex) const {
    CControlUI* control = GetItemAt(iIndex);
    if (control == nullptr) return nullptr;
    // A child that doesn't answer "ListLabelElement" gives null, and its row then shows empty
    // text.
    return static_cast<CListLabelElementUI*>(control->GetInterface(L"ListLabelElement"));
}

std::wstring CListUI::GetItemText(int iIndex) const {
    CListLabelElementUI* item = Item(iIndex);
    return item != nullptr ? item->GetText() : L"";
}

bool CListUI::SelectItem(int iIndex, bool bTakeFocus) {
    if (iIndex < -1 || iIndex >= GetCount()) return false;
    // Focus and scrolling come before the same-index check, so reselecting the current row still
    // takes the focus and brings it into view, without a notification.
    if (bTakeFocus) SetFocus();
    if (iIndex >= 0) EnsureVisible(iIndex);
    if (iIndex == m_iCurSel) return true;
    const int old = m_iCurSel;
    if (CListLabelElementUI* previous = Item(old)) previous->Select(false);
    m_iCurSel = iIndex;
    if (CListLabelElementUI* item = Item(iIndex)) item->Select(true);
    Invalidate();
    // The old index goes in lParam, and is -1 when nothing was selected.
    if (m_pManager != nullptr)
        m_pManager->SendNotify(this, L"itemselect", static_cast<WPARAM>(m_iCurSel), old);
    return true;
}

RECT CListUI::RowsRect() const {
    RECT rc = m_rcItem;
    const int border = std::max(m_nBorderSize, 0);
    rc.left += border;
    rc.top += border;
    rc.right -= border;
    rc.bottom -= border;
    if (HasScrollBar()) rc.right -= kScrollBarWidth;
    // A box narrower or shorter than its border gives an empty rectangle rather than an inverted
    // one.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

int CListUI::GetVisibleRows() const {
    const int border = std::max(m_nBorderSize, 0);
    const int height = m_rcItem.bottom - m_rcItem.top - 2 * border;
    // Rows are counted by integer division: a height of 100 with border 1 gives 98 / 24 = 4. At
    // least 1 is returned even when the box is shorter than a row. m_nItemHeight stays at 1 or
    // more, so the division is defined.
    return std::max(1, height / m_nItemHeight);
}

bool CListUI::HasScrollBar() const {
    return GetCount() > GetVisibleRows();
}

int CListUI::MaxScrollTop() const {
    return std::max(0, GetCount() - GetVisibleRows());
}

void CListUI::SetScrollTop(int nRow) {
    // MaxScrollTop is never negative, which std::clamp needs. With 10 items and 4 rows, the top is
    // limited to 0..6.
    const int top = std::clamp(nRow, 0, MaxScrollTop());
    if (top == m_nScrollTop) return;
    m_nScrollTop = top;
    Invalidate();
}

void CListUI::EnsureVisible(int iIndex) {
    if (iIndex < 0 || iIndex >= GetCount()) return;
    if (iIndex < m_nScrollTop) {
        SetScrollTop(iIndex);
    } else if (iIndex >= m_nScrollTop + GetVisibleRows()) {
        // Makes the row the last one visible: index 9 with 4 rows gives a top of 6.
        SetScrollTop(iIndex - GetVisibleRows() + 1);
    }
}

RECT CListUI::GetItemRect(int iIndex) const {
    const int row = iIndex - m_nScrollTop;
    if (iIndex < 0 || iIndex >= GetCount() || row < 0 || row >= GetVisibleRows()) return RECT{};
    const RECT rows = RowsRect();
    const RECT rc{rows.left, rows.top + row * m_nItemHeight, rows.right,
                  rows.top + (row + 1) * m_nItemHeight};
    // Only the single row forced by GetVisibleRows can overrun a box shorter than one row, and it
    // is then treated as out of view.
    if (rc.bottom > rows.bottom) return RECT{};
    return rc;
}

int CListUI::RowAtPoint(POINT pt) const {
    const RECT rows = RowsRect();
    if (!Inside(rows, pt)) return -1;
    // With a row height of 24, a point 30 px below the top of the rows falls in row 1, which is
    // index 1 + m_nScrollTop.
    const int row = (pt.y - rows.top) / m_nItemHeight;
    if (row >= GetVisibleRows()) return -1;
    const int index = row + m_nScrollTop;
    return index < GetCount() ? index : -1;
}

RECT CListUI::TrackRect() const {
    if (!HasScrollBar()) return RECT{};
    const RECT rows = RowsRect();
    return RECT{rows.right, rows.top, rows.right + kScrollBarWidth, rows.bottom};
}

RECT CListUI::ThumbRect() const {
    const RECT track = TrackRect();
    const int count = GetCount();
    if (count == 0 || track.bottom <= track.top) return RECT{};
    const int height = track.bottom - track.top;
    // The thumb is proportional, at least 16 px, and never taller than the track: a 96 px track
    // with 4 of 10 rows shown gives 96 * 4 / 10 = 38.
    const int thumb = std::min(height, std::max(kMinThumbHeight, height * GetVisibleRows() / count));
    const int range = MaxScrollTop();
    // Continuing that example, the thumb top is (96 - 38) * top / 6, so at the last scroll
    // position, 6, the thumb ends exactly at the bottom of the track.
    const int top = range > 0 ? (height - thumb) * m_nScrollTop / range : 0;
    return RECT{track.left + 2, track.top + top, track.right - 2, track.top + top + thumb};
}

bool CListUI::AddAt(CControlUI* pControl, int iIndex) {
    // Out-of-range positions append at the end, or insert at the front for negatives.
    iIndex = std::clamp(iIndex, 0, GetCount());
    if (!CContainerUI::AddAt(pControl, iIndex)) return false;
    // Insertion at or before the selection shifts it down one; a selection of -1 stays -1.
    if (m_iCurSel >= iIndex) ++m_iCurSel;
    Invalidate();
    return true;
}

bool CListUI::Remove(CControlUI* pControl) {
    const int index = GetItemIndex(pControl);
    if (index < 0) return false;
    // The selection is adjusted before the base Remove, while GetItemIndex can still find the
    // control.
    if (index == m_iCurSel) {
        m_iCurSel = -1;
    } else if (index < m_iCurSel) {
        --m_iCurSel;
    }
    // Indices shift after a removal, so the hot row is dropped.
    m_iHot = -1;
    const bool removed = CContainerUI::Remove(pControl);
    // Applies the current top again so it clamps to the new, smaller maximum.
    SetScrollTop(m_nScrollTop);
    Invalidate();
    return removed;
}

void CListUI::RemoveAll() {
    m_iCurSel = -1;
    m_iHot = -1;
    m_nScrollTop = 0;
    CContainerUI::RemoveAll();
    Invalidate();
}

bool CListUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    const std::wstring name = pstrName == nullptr ? L"" : pstrName;
    const std::wstring value = pstrValue == nullptr ? L"" : pstrValue;
    DWORD color = 0;
    auto setColor = [&](DWORD& target) {
        if (!ParseColor(value, color)) return false;
        target = color;
        Invalidate();
        return true;
    };
    if (name == L"font") {
        m_iFont = ParseInt(value);
    } else if (name == L"itemheight") {
        // The row height stays at 1 or more, which keeps the divisions in GetVisibleRows and
        // RowAtPoint defined.
        m_nItemHeight = std::max(ParseInt(value), 1);
    } else if (name == L"textpadding") {
        m_rcTextPadding = ParseRect(value);
    } else if (name == L"itemimage") {
        m_strItemImage = value;
    } else if (name == L"itemtextcolor") {
        // An unparseable colour makes the attribute fail and keeps the old colour.
        return setColor(m_dwItemTextColor);
    } else if (name == L"itemselectedtextcolor") {
        return setColor(m_dwItemSelectedTextColor);
    } else if (name == L"itemhotbkcolor") {
        return setColor(m_dwItemHotBkColor);
    } else if (name == L"itemselectedbkcolor") {
        return setColor(m_dwItemSelectedBkColor);
    } else if (name == L"scrollbarcolor") {
        return setColor(m_dwScrollBarColor);
    } else if (name == L"focusedbordercolor") {
        return setColor(m_dwFocusedBorderColor);
    } else {
        return CContainerUI::SetAttribute(pstrName, pstrValue);
    }
    // Repaints for the branches that don't return early.
    Invalidate();
    return true;
}

void CListUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);  // the items are rows drawn by the list, not placed
    // A resize can change the number of visible rows, so the top is clamped again.
    SetScrollTop(m_nScrollTop);
}

void CListUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    CControlUI::DoPaint(hDC, rcPaint);  // not the container's: the items paint as rows in PaintText
}

void CListUI::PaintText(HDC hDC) {
    const int last = std::min(GetCount(), m_nScrollTop + GetVisibleRows());
    for (int index = m_nScrollTop; index < last; ++index) {
        const RECT row = GetItemRect(index);
        // Skips the rectangle of the single forced row that doesn't fit.
        if (row.bottom <= row.top) continue;
        const bool selected = index == m_iCurSel;
        // Selection outranks hover, so the selected row never shows the hot colour.
        if (selected) {
            CRenderEngine::DrawColor(hDC, row, m_dwItemSelectedBkColor);
        } else if (index == m_iHot) {
            CRenderEngine::DrawColor(hDC, row, m_dwItemHotBkColor);
        }
        if (!m_strItemImage.empty())
            CRenderEngine::DrawImageString(hDC, m_pManager, row, row, m_strItemImage);
        const RECT text{row.left + m_rcTextPadding.left, row.top + m_rcTextPadding.top,
                        row.right - m_rcTextPadding.right, row.bottom - m_rcTextPadding.bottom};
        CRenderEngine::DrawText(hDC, m_pManager, text, GetItemText(index),
                                selected ? m_dwItemSelectedTextColor : m_dwItemTextColor, m_iFont,
                                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    const RECT thumb = ThumbRect();
    if (thumb.bottom > thumb.top) CRenderEngine::DrawColor(hDC, thumb, m_dwScrollBarColor);
}

void CListUI::PaintBorder(HDC hDC) {
    // Uses the same condition as HasOwnFocusCue, so the focus border is drawn exactly when the
    // list claims its own focus cue.
    if (IsFocused() && m_dwFocusedBorderColor != 0 && m_nBorderSize > 0) {
        CRenderEngine::DrawBorder(hDC, m_rcItem, m_nBorderSize, m_dwFocusedBorderColor);
        return;
    }
    CContainerUI::PaintBorder(hDC);
}

void CListUI::SendActivate(int iIndex) {
    if (iIndex < 0 || iIndex >= GetCount() || m_pManager == nullptr) return;
    m_pManager->SendNotify(this, L"itemactivate", static_cast<WPARAM>(iIndex));
}

void CListUI::KeyDown(TEventUI& event) {
    const int count = GetCount();
    if (count == 0) return;
    // A page is one row less than the view, so one row stays in sight: 5 rows give a page of 4.
    const int page = std::max(1, GetVisibleRows() - 1);
    int next = m_iCurSel;
    switch (event.chKey) {
        case VK_UP:
            // With no selection, every movement key starts from row 0.
            next = m_iCurSel < 0 ? 0 : m_iCurSel - 1;
            break;
        case VK_DOWN:
            next = m_iCurSel < 0 ? 0 : m_iCurSel + 1;
            break;
        case VK_PRIOR:
            next = m_iCurSel < 0 ? 0 : m_iCurSel - page;
            break;
        case VK_NEXT:
            next = m_iCurSel < 0 ? 0 : m_iCurSel + page;
            break;
        case VK_HOME:
            next = 0;
            break;
        case VK_END:
            next = count - 1;
            break;
        case VK_RETURN:
            SendActivate(m_iCurSel);
            return;
        default:
            return;
    }
    // Keeps the result in range: Page Down from 8 of 10 gives 12, which becomes 9.
    SelectItem(std::clamp(next, 0, count - 1));
}

void CListUI::TypeAhead(wchar_t ch) {
    const int count = GetCount();
    const wint_t wanted = std::towlower(static_cast<wint_t>(ch));
    for (int step = 1; step <= count; ++step) {
        // Searches from the row after the selection and wraps round: with 5 items and row 3
        // selected, it tries 4, 0, 1, 2, 3. An empty list skips the loop, so the modulo never
        // divides by zero.
        const int index = (std::max(m_iCurSel, -1) + step) % count;
        const std::wstring text = GetItemText(index);
        if (!text.empty() && std::towlower(static_cast<wint_t>(text.front())) == wanted) {
            SelectItem(index);
            return;
        }
    }
}

void CListUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK: {
            if (!IsEnabled()) break;
            const RECT track = TrackRect();
            // A press above or below the thumb pages the list; a press on the thumb itself does
            // nothing.
            if (Inside(track, event.ptMouse)) {
                const RECT thumb = ThumbRect();
                const int page = std::max(1, GetVisibleRows() - 1);
                if (event.ptMouse.y < thumb.top) SetScrollTop(m_nScrollTop - page);
                if (event.ptMouse.y >= thumb.bottom) SetScrollTop(m_nScrollTop + page);
                break;
            }
            const int index = RowAtPoint(event.ptMouse);
            if (index < 0) break;
            SelectItem(index);
            // A double click both selects the row and activates it.
            if (event.Type == UIEVENT_DBLCLICK) SendActivate(index);
            break;
        }
        case UIEVENT_MOUSEMOVE: {
            const int hot = RowAtPoint(event.ptMouse);
            if (hot != m_iHot) {
                m_iHot = hot;
                Invalidate();
            }
            break;
        }
        case UIEVENT_MOUSELEAVE:
            if (m_iHot >= 0) {
                m_iHot = -1;
                Invalidate();
            }
            break;
        case UIEVENT_SCROLLWHEEL:
            // wParam is read as a signed amount, with each unit moving three rows; positive
            // amounts move toward the top.
            SetScrollTop(m_nScrollTop - static_cast<int>(static_cast<LPARAM>(event.wParam)) * kWheelRows);
            break;
        case UIEVENT_KEYDOWN:
            KeyDown(event);
            break;
        case UIEVENT_CHAR:
            // Space and control characters never trigger type-ahead.
            if (event.chKey > L' ') TypeAhead(static_cast<wchar_t>(event.chKey));
            break;
        case UIEVENT_SETFOCUS:
        case UIEVENT_KILLFOCUS:
            // Repaints for the focused border in PaintBorder.
            Invalidate();
            break;
        default:
            break;
    }
}

CControlUI* CListUI::FindControl(const FindProc& proc, const POINT* pPoint, UINT uFlags) {
    // A point finds the list itself: its items are rows it draws, not controls on the window.
    if (uFlags & UIFIND_HITTEST) return CControlUI::FindControl(proc, pPoint, uFlags);
    // Searches that are not hit tests go through the container, so the item children can still be
    // found.
    return CContainerUI::FindControl(proc, pPoint, uFlags);
}

}  // namespace DuiLib
