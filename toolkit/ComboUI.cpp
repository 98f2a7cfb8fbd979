/*
 * The combo box is a container whose children are the items, but it lays them out nowhere on the
 * window. While open, the list is painted and driven through the paint manager's overlay.
 * m_iCurSel is the chosen child index, m_iHot the highlighted one and m_nScrollTop the first
 * listed row shown; inserts and removals keep m_iCurSel on the same item. Listed rows are only the
 * visible items, so a row number and a child index differ once an item is hidden. SetDropped
 * installs or removes the overlay; CloseOverlay only clears the open flag.
 */
#include "toolkit/ComboUI.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>

#include "toolkit/AttributeParse.h"
#include "toolkit/Coordinates.h"
#include "toolkit/PaintManagerUI.h"
#include "toolkit/RenderEngine.h"
#include "toolkit/WinApi.h"

namespace DuiLib {

namespace {

// Half-open test: right and bottom edges are outside, so two adjacent rows never both claim a
// point.
bool Inside(const RECT& rc, POINT pt) {
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

}  // namespace

// By default the text is inset 4 pixels on the left and right.
CComboUI::CComboUI() : m_rcTextPadding{4, 0, 4, 0} {}

CComboUI::~CComboUI() {
    // The paint manager must forget the list before this object stops being an IOverlayUI.
    if (m_pManager != nullptr && m_pManager->GetOverlay() == this) m_pManager->SetOverlay(nullptr);
}

LPCTSTR CComboUI::GetClass() const {
    return L"ComboUI";
}

void* CComboUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName != nullptr && std::wstring(pstrName) == L"Combo") return this;
    return CContainerUI::GetInterface(pstrName);
}

std::wstring CComboUI::GetText() const {
    // A selection of -1, or one that is no list label, falls back to the box's own text.
    if (CListLabelElementUI* item = Item(m_iCurSel)) return item->GetText();
    return m_strText;
}

CListLabelElementUI* CComboUI::Item(int iIndex) const {
    CControlUI* control = GetItemAt(iIndex);
    if (control == nullptr) return nullptr;
    // Children that are not list label elements give null, so they are never listed or choosable.
    return static_cast<CListLabelElementUI*>(control->GetInterface(L"ListLabelElement"));
}

bool CComboUI::IsChoosable(int iIndex) const {
    CListLabelElementUI* item = Item(iIndex);
    // Every choosing path (SelectItem, keys, clicks, type-ahead) passes through this, so hidden or
    // disabled items are never selected here.
    return item != nullptr && item->IsVisible() && item->IsEnabled();
}

int CComboUI::NextChoosable(int iFrom, int nStep) const {
    // No wrap: the walk stops at either end. Example: 5 items, from 3 with step -1, items 3 and 2
    // disabled: tests 3, 2, 1 and returns 1.
    for (int i = iFrom; i >= 0 && i < GetCount(); i += nStep) {
        if (IsChoosable(i)) return i;
    }
    return -1;
}

bool CComboUI::SelectItem(int iIndex, bool bTakeFocus) {
    // Reselecting succeeds without a notify. Since -1 is never choosable, SelectItem(-1) fails and
    // cannot clear the selection.
    if (iIndex == m_iCurSel && iIndex >= 0) return true;
    if (!IsChoosable(iIndex)) return false;
    const int old = m_iCurSel;
    // Item(-1) is null, so a first selection has nothing to unmark.
    if (CListLabelElementUI* previous = Item(old)) previous->Select(false);
    m_iCurSel = iIndex;
    Item(iIndex)->Select(true);
    if (bTakeFocus) SetFocus();
    Invalidate();
    // Sent last, so a handler sees the new selection and focus already in place.
    if (m_pManager != nullptr)
        m_pManager->SendNotify(this, L"itemselect", static_cast<WPARAM>(m_iCurSel), old);
    return true;
}

bool CComboUI::AddAt(CControlUI* pControl, int iIndex) {
    // The index is clamped first, so the shift below uses the position the item really lands at.
    // Example: selection 2, insert at 1 gives 3; inserting at 9 of 4 items lands at 4, selection
    // unchanged. A selection of -1 is never shifted, because the index is never negative.
    iIndex = std::clamp(iIndex, 0, GetCount());
    if (!CContainerUI::AddAt(pControl, iIndex)) return false;
    if (m_iCurSel >= iIndex) ++m_iCurSel;
    // An open list repaints, because its rows have moved.
    if (m_bDropped) Invalidate();
    return true;
}

bool CComboUI::Remove(CControlUI* pControl) {
    const int index = GetItemIndex(pControl);
    if (index < 0) return false;
    // The list closes first, so no row or highlight refers to the departing item. Removing the
    // selected item leaves nothing selected; removing an earlier one shifts the index down by one.
    SetDropped(false);
    if (index == m_iCurSel) {
        m_iCurSel = -1;
    } else if (index < m_iCurSel) {
        --m_iCurSel;
    }
    return CContainerUI::Remove(pControl);
}

void CComboUI::RemoveAll() {
    // The list closes and the selection clears before the children go.
    SetDropped(false);
    m_iCurSel = -1;
    CContainerUI::RemoveAll();
}

std::vector<int> CComboUI::ListedIndexes() const {
    std::vector<int> listed;
    for (int i = 0; i < GetCount(); ++i) {
        CListLabelElementUI* item = Item(i);
        if (item != nullptr && item->IsVisible()) listed.push_back(i);
    }
    return listed;
}

bool CComboUI::SetDropped(bool bDropped) {
    // Asking for the current state succeeds and does nothing, so closing a closed list returns
    // true.
    if (bDropped == m_bDropped) return true;
    if (!bDropped) {
        m_bDropped = false;
        if (m_pManager != nullptr && m_pManager->GetOverlay() == this) m_pManager->SetOverlay(nullptr);
        Invalidate();
        return true;
    }
    // Opening needs a manager, visibility, the enabled state and one visible item. A list of only
    // disabled items still opens, with m_iHot -1.
    if (m_pManager == nullptr || !IsVisible() || !IsEnabled() || ListedIndexes().empty()) return false;
    m_bDropped = true;
    // The highlight starts on the selection if it is choosable, else on the first choosable item.
    // The scroll resets, then KeepHotInView brings the highlight into view.
    m_iHot = IsChoosable(m_iCurSel) ? m_iCurSel : NextChoosable(0, 1);
    m_nScrollTop = 0;
    KeepHotInView();
    // The overlay is in place before the repaint and the "dropdown" notify, so handlers see the
    // list open.
    m_pManager->SetOverlay(this);
    Invalidate();
    m_pManager->SendNotify(this, L"dropdown");
    return true;
}

RECT CComboUI::GetOverlayRect() {
    // Height is all listed rows, capped at the larger of the drop height and one row, plus a
    // 1-pixel border top and bottom. Example: 10 rows of 24 with drop height 160 gives min(240,
    // 160) + 2 = 162; 3 rows give 74. The 64-bit product cannot overflow.
    const int64_t rows = static_cast<int64_t>(ListedIndexes().size());
    const int height =
        static_cast<int>(std::min<int64_t>(rows * m_nItemHeight, std::max(m_nDropHeight, m_nItemHeight))) + 2;
    RECT client{0, 0, 0, 0};
    if (m_pManager != nullptr) GetClientRect(m_pManager->GetPaintWindow(), &client);
    RECT rc{m_rcItem.left, m_rcItem.bottom, m_rcItem.right, m_rcItem.bottom + height};
    // The list moves above the box only when below would pass the client bottom and above still
    // starts at 0 or lower down; otherwise it stays below, even if cut off.
    if (rc.bottom > client.bottom && m_rcItem.top - height >= 0) {
        rc = RECT{m_rcItem.left, m_rcItem.top - height, m_rcItem.right, m_rcItem.top};
    }
    return rc;
}

RECT CComboUI::GetDropItemRect(int iIndex) {
    if (!m_bDropped) return RECT{};
    const std::vector<int> listed = ListedIndexes();
    auto it = std::find(listed.begin(), listed.end(), iIndex);
    if (it == listed.end()) return RECT{};
    // Row is the item's place among listed items minus the scroll, so rows scrolled out above go
    // negative and fail the check below.
    const int row = static_cast<int>(it - listed.begin()) - m_nScrollTop;
    const RECT list = GetOverlayRect();
    const int64_t top = int64_t{list.top} + 1 + int64_t{row} * m_nItemHeight;
    const RECT rc = ClampedRect(int64_t{list.left} + 1, top, int64_t{list.right} - 1, top + m_nItemHeight);
    // Rows not wholly inside the border come back empty and are skipped when painting: with 160
    // pixels of 24-pixel rows, the seventh row is not drawn.
    if (rc.top < list.top + 1 || rc.bottom > list.bottom - 1) return RECT{};
    return rc;
}

int CComboUI::ItemAtPoint(POINT pt) {
    const RECT list = GetOverlayRect();
    if (!Inside(list, pt)) return -1;
    // Example: list top 100, item height 24, scroll 2, y 130: (130 - 101) / 24 = 1, plus 2 gives
    // listed row 3.
    const int row = (pt.y - list.top - 1) / m_nItemHeight + m_nScrollTop;
    const std::vector<int> listed = ListedIndexes();
    if (row < 0 || row >= static_cast<int>(listed.size())) return -1;
    return listed[static_cast<std::size_t>(row)];
}

void CComboUI::KeepHotInView() {
    const std::vector<int> listed = ListedIndexes();
    // Visible rows are the rows wholly between the borders, at least one: (162 - 2) / 24 = 6.
    const int visibleRows = std::max(1, (GetOverlayRect().bottom - GetOverlayRect().top - 2) / m_nItemHeight);
    auto it = std::find(listed.begin(), listed.end(), m_iHot);
    if (it != listed.end()) {
        const int row = static_cast<int>(it - listed.begin());
        // Scrolls the least distance: up so the hot row is shown first, or down so it is shown
        // last.
        if (row < m_nScrollTop) m_nScrollTop = row;
        if (row >= m_nScrollTop + visibleRows) m_nScrollTop = row - visibleRows + 1;
    }
    // The clamp keeps the last page full (10 rows, 6 visible: scroll 0 to 4) and applies even with
    // no hot row.
    m_nScrollTop = std::clamp(m_nScrollTop, 0, std::max(0, static_cast<int>(listed.size()) - visibleRows));
}

bool CComboUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    const std::wstring name = pstrName == nullptr ? L"" : pstrName;
    const std::wstring value = pstrValue == nullptr ? L"" : pstrValue;
    DWORD color = 0;
    // Returns false, keeping the old colour, when the text is no colour; colour branches return at
    // once and so skip the repaint below.
    auto setColor = [&](DWORD& target) {
        if (!ParseColor(value, color)) return false;
        target = color;
        return true;
    };
    if (name == L"font") {
        m_iFont = ParseInt(value);
    } else if (name == L"textcolor") {
        return setColor(m_dwTextColor);
    } else if (name == L"disabledtextcolor") {
        return setColor(m_dwDisabledTextColor);
    } else if (name == L"textpadding") {
        m_rcTextPadding = ParseRect(value);
    } else if (name == L"normalimage") {
        m_strNormalImage = value;
    } else if (name == L"hotimage") {
        m_strHotImage = value;
    } else if (name == L"pushedimage") {
        m_strPushedImage = value;
    } else if (name == L"disabledimage") {
        m_strDisabledImage = value;
    } else if (name == L"itemheight") {
        // Heights are kept at least 1, because row arithmetic divides by the item height.
        m_nItemHeight = std::max(ParseInt(value), 1);
    } else if (name == L"dropheight") {
        m_nDropHeight = std::max(ParseInt(value), 1);
    } else if (name == L"itemtextcolor") {
        return setColor(m_dwItemTextColor);
    } else if (name == L"itembkcolor") {
        return setColor(m_dwItemBkColor);
    } else if (name == L"itemhotbkcolor") {
        return setColor(m_dwItemHotBkColor);
    } else if (name == L"itemselectedbkcolor") {
        return setColor(m_dwItemSelectedBkColor);
    } else if (name == L"dropbordercolor") {
        return setColor(m_dwDropBorderColor);
    } else {
        return CContainerUI::SetAttribute(pstrName, pstrValue);
    }
    Invalidate();
    return true;
}

void CComboUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);  // the items live in the list, not in the box
}

void CComboUI::SetVisible(bool bVisible) {
    // Hiding or disabling closes the list first, so no overlay stays open for an unusable box.
    if (!bVisible) SetDropped(false);
    CContainerUI::SetVisible(bVisible);
}

void CComboUI::SetEnabled(bool bEnable) {
    if (!bEnable) SetDropped(false);
    CContainerUI::SetEnabled(bEnable);
}

void CComboUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    // Painted as a plain control: items never appear on the window, only in PaintOverlay.
    CControlUI::DoPaint(hDC, rcPaint);
}

void CComboUI::PaintStatusImage(HDC hDC) {
    if (!IsEnabled()) {
        if (!m_strDisabledImage.empty() && DrawImage(hDC, m_strDisabledImage)) return;
    } else if (m_bDropped || m_bPushed) {
        if (!m_strPushedImage.empty() && DrawImage(hDC, m_strPushedImage)) return;
    } else if (m_bHot) {
        if (!m_strHotImage.empty() && DrawImage(hDC, m_strHotImage)) return;
    }
    if (!m_strNormalImage.empty()) DrawImage(hDC, m_strNormalImage);
}

void CComboUI::PaintText(HDC hDC) {
    const std::wstring text = GetText();
    if (text.empty()) return;
    // The sums are formed in 64 bits, so a large padding cannot overflow int before ClampedRect
    // builds the rectangle.
    const RECT rc = ClampedRect(
        int64_t{m_rcItem.left} + m_rcTextPadding.left, int64_t{m_rcItem.top} + m_rcTextPadding.top,
        int64_t{m_rcItem.right} - m_rcTextPadding.right, int64_t{m_rcItem.bottom} - m_rcTextPadding.bottom);
    CRenderEngine::DrawText(hDC, m_pManager, rc, text, IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor,
                            m_iFont, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

void CComboUI::PaintOverlay(HDC hDC) {
    const RECT list = GetOverlayRect();
    // The background covers the whole list; the border is drawn last, over it.
    CRenderEngine::DrawColor(hDC, list, m_dwItemBkColor);
    for (int index : ListedIndexes()) {
        const RECT row = GetDropItemRect(index);
        if (row.bottom <= row.top) continue;
        CListLabelElementUI* item = Item(index);
        // The highlight colour wins when the hot row is also the selected one.
        if (index == m_iHot) {
            CRenderEngine::DrawColor(hDC, row, m_dwItemHotBkColor);
        } else if (index == m_iCurSel) {
            CRenderEngine::DrawColor(hDC, row, m_dwItemSelectedBkColor);
        }
        const RECT textRect = ClampedRect(int64_t{row.left} + m_rcTextPadding.left, row.top,
                                          int64_t{row.right} - m_rcTextPadding.right, row.bottom);
        // Disabled items stay listed, drawn in the disabled text colour, but cannot be chosen.
        CRenderEngine::DrawText(hDC, m_pManager, textRect, item->GetText(),
                                item->IsEnabled() ? m_dwItemTextColor : m_dwDisabledTextColor, m_iFont,
                                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    CRenderEngine::DrawBorder(hDC, list, 1, m_dwDropBorderColor);
}

void CComboUI::DoOverlayEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEVENT_MOUSEMOVE: {
            // Over the border or the space below the last row, the previous highlight stays;
            // disabled rows can be highlighted.
            const int hot = ItemAtPoint(event.ptMouse);
            if (hot >= 0 && hot != m_iHot) {
                m_iHot = hot;
                Invalidate();
            }
            break;
        }
        case UIEVENT_BUTTONUP: {
            const int index = ItemAtPoint(event.ptMouse);
            // A release on a disabled row, the border or outside keeps the list open. Closing
            // comes before selecting, so "itemselect" handlers see the list closed.
            if (!IsChoosable(index)) break;
            SetDropped(false);
            SelectItem(index, true);
            break;
        }
        case UIEVENT_SCROLLWHEEL:
            // wParam is read as a signed row count; a positive value moves toward the first rows.
            // KeepHotInView then pulls the view back to the hot row, so the wheel cannot scroll
            // the highlight out of sight.
            m_nScrollTop -= static_cast<int>(static_cast<LPARAM>(event.wParam));
            KeepHotInView();
            {
                const int visibleRows =
                    std::max(1, (GetOverlayRect().bottom - GetOverlayRect().top - 2) / m_nItemHeight);
                const int rows = static_cast<int>(ListedIndexes().size());
                m_nScrollTop = std::clamp(m_nScrollTop, 0, std::max(0, rows - visibleRows));
            }
            Invalidate();
            break;
        default:
            break;
    }
}

void CComboUI::CloseOverlay() {
    // Unlike SetDropped(false), this leaves the manager's overlay alone and sends nothing.
    m_bDropped = false;
    Invalidate();
}

void CComboUI::MoveTo(int iIndex) {
    // NextChoosable's -1 means no move, so keys at either end do nothing.
    if (iIndex < 0) return;
    if (!m_bDropped) {
        // Closed: the item is chosen at once and notified. Open: only the highlight moves.
        SelectItem(iIndex);
        return;
    }
    m_iHot = iIndex;
    KeepHotInView();
    Invalidate();
}

void CComboUI::TypeAhead(wchar_t ch) {
    // An empty box loops zero times, so % count never divides by 0.
    const int count = GetCount();
    const int from = m_bDropped ? m_iHot : m_iCurSel;
    const wint_t wanted = std::towlower(static_cast<wint_t>(ch));
    // From the item after the current one, round to it: typing the same letter again goes on.
    for (int step = 1; step <= count; ++step) {
        // Starts after the hot row when open, else after the selection; -1 starts at item 0.
        // Example: 4 items, from 2, tests 3, 0, 1, 2, so the current item comes last and repeating
        // a letter cycles through the matches.
        const int index = (std::max(from, -1) + step) % count;
        if (!IsChoosable(index)) continue;
        const std::wstring text = Item(index)->GetText();
        // Only the first character is compared, both sides lower-cased.
        if (!text.empty() && std::towlower(static_cast<wint_t>(text.front())) == wanted) {
            MoveTo(index);
            return;
        }
    }
}

void CComboUI::KeyDown(TEventUI& event) {
    const int key = event.chKey;
    if (m_bDropped) {
        if (key == VK_UP || key == VK_DOWN) {
            const int step = key == VK_UP ? -1 : 1;
            // With no highlight, both start from item 0: Down searches forward, Up tests only item
            // 0.
            MoveTo(NextChoosable(m_iHot < 0 ? 0 : m_iHot + step, step));
        } else if (key == VK_HOME) {
            MoveTo(NextChoosable(0, 1));
        } else if (key == VK_END) {
            MoveTo(NextChoosable(GetCount() - 1, -1));
        } else if (key == VK_RETURN || key == VK_SPACE) {
            // The hot index is read before closing; if it is -1 or disabled, SelectItem fails and
            // the list just closes.
            const int hot = m_iHot;
            SetDropped(false);
            SelectItem(hot, true);
        } else if (key == VK_ESCAPE || key == VK_F4) {
            SetDropped(false);
        }
        return;
    }
    if (key == VK_UP) {
        // With nothing selected, Up starts at -2 and selects nothing; Down starts at item 0.
        SelectItem(NextChoosable(m_iCurSel - 1, -1));
    } else if (key == VK_DOWN) {
        SelectItem(NextChoosable(m_iCurSel + 1, 1));
    } else if (key == VK_HOME) {
        SelectItem(NextChoosable(0, 1));
    } else if (key == VK_END) {
        SelectItem(NextChoosable(GetCount() - 1, -1));
    } else if (key == VK_RETURN || key == VK_SPACE || key == VK_F4) {
        SetDropped(true);
    }
}

void CComboUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
            // A press toggles the list; a failed open (no visible items) is ignored.
            if (IsEnabled()) SetDropped(!m_bDropped);
            break;
        case UIEVENT_MOUSEENTER:
            m_bHot = true;
            Invalidate();
            break;
        case UIEVENT_MOUSELEAVE:
            m_bHot = false;
            Invalidate();
            break;
        case UIEVENT_KEYDOWN:
            KeyDown(event);
            break;
        case UIEVENT_CHAR:
            // Control characters and space never search; space is handled as a key.
            if (event.chKey > L' ') TypeAhead(static_cast<wchar_t>(event.chKey));
            break;
        case UIEVENT_KILLFOCUS:
            // Losing the focus closes the list.
            SetDropped(false);
            break;
        default:
            break;
    }
}

CControlUI* CComboUI::FindControl(const FindProc& proc, const POINT* pPoint, UINT uFlags) {
    // A point finds the box itself: its items are not on the window but in the list.
    if (uFlags & UIFIND_HITTEST) return CControlUI::FindControl(proc, pPoint, uFlags);
    // Searches without a hit test go through the container and so still reach the items.
    return CContainerUI::FindControl(proc, pPoint, uFlags);
}

}  // namespace DuiLib
