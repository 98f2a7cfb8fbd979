/*
 * Lays children out in a row in two passes. The first sums fixed widths, paddings and gaps and
 * counts the children whose estimated width is 0. The second gives each of those an equal share of
 * the width left over and places every child at a running x. Floating children stay out of both
 * sums and are placed by PlaceFloat.
 */
#include "toolkit/HorizontalLayoutUI.h"

#include <algorithm>
#include <cstdint>

#include "toolkit/Coordinates.h"

namespace DuiLib {

LPCTSTR CHorizontalLayoutUI::GetClass() const {
    return L"HorizontalLayoutUI";
}

void* CHorizontalLayoutUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName != nullptr && std::wstring(pstrName) == L"HorizontalLayout") return this;
    return CContainerUI::GetInterface(pstrName);
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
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
        if (size.cx == 0) {
            ++shares;
        } else {
            fixed += size.cx;
        }
        fixed += int64_t{item->GetPadding().left} + item->GetPadding().right;
        ++flowing;
    }
    if (flowing > 1) fixed += (flowing - 1) * m_nChildPadding;
    // Negative when the fixed widths exceed the room; clamped so that sharing children get 0
    // rather than a negative width.
    int64_t left = std::max<int64_t>(0, available.cx - fixed);
    int64_t x = inner.left;
    for (CControlUI* item : m_vecItems) {
        if (!item->IsVisible()) continue;
        if (item->IsFloat()) {
            PlaceFloat(item);
            continue;
        }
        const RECT& pad = item->GetPadding();
        const SIZE size = item->EstimateSize(available);
        int64_t cx = size.cx;
        if (cx == 0) {
            // With 100 left and 3 shares, the children get 33, then 33 (67 left over 2), and the
            // last takes the remaining 34.
            cx = shares > 1 ? left / shares : left;  // the last share takes the remainder
            left -= cx;
            --shares;
        }
        // A height of 0 fills the inner height minus the vertical padding, clamped at 0 when the
        // padding is larger.
        int64_t cy = size.cy == 0 ? int64_t{available.cy} - pad.top - pad.bottom : size.cy;
        cy = std::max<int64_t>(0, cy);
        x += pad.left;
        const int64_t y = int64_t{inner.top} + pad.top;
        item->SetPos(ClampedRect(x, y, x + cx, y + cy), false);
        x += cx + pad.right + m_nChildPadding;
    }
}

}  // namespace DuiLib
