/*
 * Stacks the visible, non-floating children from top to bottom in the inner rectangle. SetPos
 * takes two passes: the first sums fixed heights, top and bottom paddings and gaps and counts
 * children estimating a height of 0, and the second splits the height left over among those and
 * places each child, handing floating ones to PlaceFloat.
 */
#include "toolkit/VerticalLayoutUI.h"

#include <algorithm>
#include <cstdint>

#include "toolkit/Coordinates.h"

namespace DuiLib {

LPCTSTR CVerticalLayoutUI::GetClass() const {
    return L"VerticalLayoutUI";
}

void* CVerticalLayoutUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName != nullptr && std::wstring(pstrName) == L"VerticalLayout") return this;
    return CContainerUI::GetInterface(pstrName);
}

void CVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    const RECT inner = InnerRect();
    const SIZE available{inner.right - inner.left, inner.bottom - inner.top};
    // In 64 bits: many children add up beyond any int.
    int64_t fixed = 0;
    int shares = 0;
    int64_t flowing = 0;
    for (CControlUI* item : m_vecItems) {
        if (!item->IsVisible() || item->IsFloat()) continue;
        const SIZE size = item->EstimateSize(available);
        if (size.cy == 0) {
            ++shares;
        } else {
            fixed += size.cy;
        }
        fixed += int64_t{item->GetPadding().top} + item->GetPadding().bottom;
        ++flowing;
    }
    // n flowing children have n - 1 gaps between them.
    if (flowing > 1) fixed += (flowing - 1) * m_nChildPadding;
    // When fixed heights exceed the space, the stretching children get 0.
    int64_t left = std::max<int64_t>(0, available.cy - fixed);
    int64_t y = inner.top;
    for (CControlUI* item : m_vecItems) {
        if (!item->IsVisible()) continue;
        if (item->IsFloat()) {
            PlaceFloat(item);
            continue;
        }
        const RECT& pad = item->GetPadding();
        const SIZE size = item->EstimateSize(available);
        int64_t cy = size.cy;
        if (cy == 0) {
            // Example: 100 pixels left over for 3 shares gives 33, 33 and 34.
            cy = shares > 1 ? left / shares : left;  // the last share takes the remainder
            left -= cy;
            --shares;
        }
        // Width 0 fills the inner width less the side paddings.
        int64_t cx = size.cx == 0 ? int64_t{available.cx} - pad.left - pad.right : size.cx;
        cx = std::max<int64_t>(0, cx);
        y += pad.top;
        const int64_t x = int64_t{inner.left} + pad.left;
        item->SetPos(ClampedRect(x, y, x + cx, y + cy), false);
        y += cy + pad.bottom + m_nChildPadding;
    }
}

}  // namespace DuiLib
