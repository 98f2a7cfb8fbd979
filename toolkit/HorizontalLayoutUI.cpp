#include "toolkit/HorizontalLayoutUI.h"

#include <algorithm>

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
    int fixed = 0;
    int shares = 0;
    int flowing = 0;
    for (CControlUI* item : m_vecItems) {
        if (!item->IsVisible() || item->IsFloat()) continue;
        const SIZE size = item->EstimateSize(available);
        if (size.cx == 0) {
            ++shares;
        } else {
            fixed += size.cx;
        }
        fixed += item->GetPadding().left + item->GetPadding().right;
        ++flowing;
    }
    if (flowing > 1) fixed += (flowing - 1) * m_nChildPadding;
    int left = std::max(0, static_cast<int>(available.cx) - fixed);
    int x = inner.left;
    for (CControlUI* item : m_vecItems) {
        if (!item->IsVisible()) continue;
        if (item->IsFloat()) {
            PlaceFloat(item);
            continue;
        }
        const RECT& pad = item->GetPadding();
        const SIZE size = item->EstimateSize(available);
        int cx = size.cx;
        if (cx == 0) {
            cx = shares > 1 ? left / shares : left;  // the last share takes the remainder
            left -= cx;
            --shares;
        }
        int cy = size.cy == 0 ? available.cy - pad.top - pad.bottom : size.cy;
        cy = std::max(0, cy);
        x += pad.left;
        item->SetPos(RECT{x, inner.top + pad.top, x + cx, inner.top + pad.top + cy}, false);
        x += cx + pad.right + m_nChildPadding;
    }
}

}  // namespace DuiLib
