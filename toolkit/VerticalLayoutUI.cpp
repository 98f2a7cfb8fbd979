#include "toolkit/VerticalLayoutUI.h"

#include <algorithm>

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
    int fixed = 0;
    int shares = 0;
    int flowing = 0;
    for (CControlUI* item : m_vecItems) {
        if (!item->IsVisible() || item->IsFloat()) continue;
        const SIZE size = item->EstimateSize(available);
        if (size.cy == 0) {
            ++shares;
        } else {
            fixed += size.cy;
        }
        fixed += item->GetPadding().top + item->GetPadding().bottom;
        ++flowing;
    }
    if (flowing > 1) fixed += (flowing - 1) * m_nChildPadding;
    int left = std::max(0, static_cast<int>(available.cy) - fixed);
    int y = inner.top;
    for (CControlUI* item : m_vecItems) {
        if (!item->IsVisible()) continue;
        if (item->IsFloat()) {
            PlaceFloat(item);
            continue;
        }
        const RECT& pad = item->GetPadding();
        const SIZE size = item->EstimateSize(available);
        int cy = size.cy;
        if (cy == 0) {
            cy = shares > 1 ? left / shares : left;  // the last share takes the remainder
            left -= cy;
            --shares;
        }
        int cx = size.cx == 0 ? available.cx - pad.left - pad.right : size.cx;
        cx = std::max(0, cx);
        y += pad.top;
        item->SetPos(RECT{inner.left + pad.left, y, inner.left + pad.left + cx, y + cy}, false);
        y += cy + pad.bottom + m_nChildPadding;
    }
}

}  // namespace DuiLib
