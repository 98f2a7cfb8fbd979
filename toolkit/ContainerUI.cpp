/*
 * Holds an ordered list of owned child controls and carries the container's manager, position,
 * visibility and painting down to them. Adding a child gives it this container as parent, along
 * with the container's manager and visibility; removing a child deletes it. SetPos stores the
 * container's own rectangle first, then places each visible child inside InnerRect, or through
 * PlaceFloat when the child floats. Painting and searching walk the same list.
 */
#include "toolkit/ContainerUI.h"

#include <algorithm>
#include <cstdint>

#include "toolkit/AttributeParse.h"
#include "toolkit/Coordinates.h"
#include "toolkit/DeviceContext.h"
#include "toolkit/PaintManagerUI.h"

namespace DuiLib {

// The list is swapped out first, so that while the children are deleted this container already
// holds no pointers to them.
CContainerUI::~CContainerUI() {
    std::vector<CControlUI*> items;
    items.swap(m_vecItems);
    for (CControlUI* item : items) delete item;
}

LPCTSTR CContainerUI::GetClass() const {
    return L"ContainerUI";
}

void* CContainerUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName != nullptr) {
        const std::wstring name = pstrName;
        // The two names give different pointers, since the IContainerUI base may sit at another
        // address than the CContainerUI; the caller must cast the result back to the type it
        // named.
        if (name == L"IContainer") return static_cast<IContainerUI*>(this);
        if (name == L"Container") return static_cast<CContainerUI*>(this);
    }
    return CControlUI::GetInterface(pstrName);
}

CControlUI* CContainerUI::GetItemAt(int iIndex) const {
    if (iIndex < 0 || iIndex >= static_cast<int>(m_vecItems.size())) return nullptr;
    return m_vecItems[static_cast<std::size_t>(iIndex)];
}

int CContainerUI::GetItemIndex(CControlUI* pControl) const {
    auto it = std::find(m_vecItems.begin(), m_vecItems.end(), pControl);
    return it == m_vecItems.end() ? -1 : static_cast<int>(it - m_vecItems.begin());
}

int CContainerUI::GetCount() const {
    return static_cast<int>(m_vecItems.size());
}

bool CContainerUI::Add(CControlUI* pControl) {
    return AddAt(pControl, GetCount());
}

bool CContainerUI::AddAt(CControlUI* pControl, int iIndex) {
    // A null control, or one already in this list, is refused and not taken.
    if (pControl == nullptr || GetItemIndex(pControl) >= 0) return false;
    // With three children, index 7 appends at 3 and index -2 inserts at 0.
    iIndex = std::clamp(iIndex, 0, GetCount());
    m_vecItems.insert(m_vecItems.begin() + iIndex, pControl);
    pControl->SetManager(m_pManager, this, true);
    // The child gets the combined visibility, so a child added to a hidden container starts
    // hidden.
    pControl->SetInternVisible(IsVisible());
    NeedParentUpdate();
    return true;
}

bool CContainerUI::Remove(CControlUI* pControl) {
    auto it = std::find(m_vecItems.begin(), m_vecItems.end(), pControl);
    if (it == m_vecItems.end()) return false;
    // The pointer is erased before it is deleted, so the list never holds a freed pointer.
    m_vecItems.erase(it);
    delete pControl;
    NeedParentUpdate();
    return true;
}

void CContainerUI::RemoveAll() {
    std::vector<CControlUI*> items;
    items.swap(m_vecItems);
    for (CControlUI* item : items) delete item;
    NeedParentUpdate();
}

void CContainerUI::SetInset(RECT rc) {
    m_rcInset = rc;
    NeedParentUpdate();
}

void CContainerUI::SetChildPadding(int nPadding) {
    m_nChildPadding = nPadding;
    NeedParentUpdate();
}

void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
    for (CControlUI* item : m_vecItems) item->SetManager(pManager, this, bInit);
    CControlUI::SetManager(pManager, pParent, bInit);
}

RECT CContainerUI::InnerRect() const {
    // Insets of 60 and 60 on an item 0..100 wide give left 60 and right 40; right is then raised
    // to 60, for a width of 0.
    RECT rc =
        ClampedRect(int64_t{m_rcItem.left} + m_rcInset.left, int64_t{m_rcItem.top} + m_rcInset.top,
                    int64_t{m_rcItem.right} - m_rcInset.right, int64_t{m_rcItem.bottom} - m_rcInset.bottom);
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

void CContainerUI::PlaceFloat(CControlUI* pChild) {
    // Offsets are coordinates from the container's top-left corner, not margins: with the
    // container at left 200, top 50, offsets {10,20,110,70} give {210,70,310,120}.
    const RECT& offsets = pChild->GetFloatPos();
    pChild->SetPos(
        ClampedRect(int64_t{m_rcItem.left} + offsets.left, int64_t{m_rcItem.top} + offsets.top,
                    int64_t{m_rcItem.left} + offsets.right, int64_t{m_rcItem.top} + offsets.bottom),
        false);
}

void CContainerUI::SetPos(RECT rc, bool bNeedInvalidate) {
    // This call must come first, because PlaceFloat and each child's SetPos read this container's
    // new rectangle.
    CControlUI::SetPos(rc, bNeedInvalidate);
    const RECT inner = InnerRect();
    for (CControlUI* item : m_vecItems) {
        if (!item->IsVisible()) continue;
        if (item->IsFloat()) {
            PlaceFloat(item);
        } else {
            // Each flowing child gets the whole inner rectangle less its own padding; hidden
            // children keep their old rectangle.
            const RECT& pad = item->GetPadding();
            item->SetPos(ClampedRect(int64_t{inner.left} + pad.left, int64_t{inner.top} + pad.top,
                                     int64_t{inner.right} - pad.right, int64_t{inner.bottom} - pad.bottom),
                         false);
        }
    }
}

void CContainerUI::SetVisible(bool bVisible) {
    if (m_bVisible == bVisible) return;
    CControlUI::SetVisible(bVisible);
    // The combined flag is passed on, so the children stay hidden while an ancestor hides this
    // container.
    for (CControlUI* item : m_vecItems) item->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool bVisible) {
    // There is no early return here, so the children are updated on every call.
    CControlUI::SetInternVisible(bVisible);
    for (CControlUI* item : m_vecItems) item->SetInternVisible(IsVisible());
}

bool CContainerUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    const std::wstring name = pstrName == nullptr ? L"" : pstrName;
    const std::wstring value = pstrValue == nullptr ? L"" : pstrValue;
    if (name == L"inset") {
        SetInset(ParseRect(value));
    } else if (name == L"childpadding") {
        SetChildPadding(ParseInt(value));
    } else {
        return CControlUI::SetAttribute(pstrName, pstrValue);
    }
    return true;
}

void CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    // When rcPaint does not overlap this container, the method returns before even the background
    // is drawn.
    const RECT clip{std::max(rcPaint.left, m_rcItem.left), std::max(rcPaint.top, m_rcItem.top),
                    std::min(rcPaint.right, m_rcItem.right), std::min(rcPaint.bottom, m_rcItem.bottom)};
    if (clip.left >= clip.right || clip.top >= clip.bottom) return;
    CControlUI::DoPaint(hDC, clip);
    toolkit::ICanvas* canvas = hDC->Canvas();
    // Without a canvas, the container's own look is drawn but none of its children are.
    if (canvas == nullptr) return;
    // Save and Restore keep the clip to the children only; later children paint over earlier ones.
    canvas->Save();
    canvas->ClipRect(clip);
    for (CControlUI* item : m_vecItems) {
        if (item->IsVisible()) item->DoPaint(hDC, clip);
    }
    canvas->Restore();
}

CControlUI* CContainerUI::FindControl(const FindProc& proc, const POINT* pPoint, UINT uFlags) {
    // With the matching flags, a hidden, disabled or missed container hides its whole subtree from
    // the search; a hit test without a point always fails.
    if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
    if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
    if (uFlags & UIFIND_HITTEST) {
        if (pPoint == nullptr || pPoint->x < m_rcItem.left || pPoint->x >= m_rcItem.right ||
            pPoint->y < m_rcItem.top || pPoint->y >= m_rcItem.bottom) {
            return nullptr;
        }
    }
    if (uFlags & UIFIND_TOP_FIRST) {
        // The walk goes from the end of the list, matching the paint order in which later children
        // lie on top.
        for (auto it = m_vecItems.rbegin(); it != m_vecItems.rend(); ++it) {
            if (CControlUI* found = (*it)->FindControl(proc, pPoint, uFlags)) return found;
        }
    } else {
        for (CControlUI* item : m_vecItems) {
            if (CControlUI* found = item->FindControl(proc, pPoint, uFlags)) return found;
        }
    }
    // This container is tried against proc only when no child matched.
    return CControlUI::FindControl(proc, pPoint, uFlags);
}

}  // namespace DuiLib
