/*
 * Implements the state, attribute parsing, painting and search that every control shares. Setters
 * store a value and then ask the paint manager for a repaint (Invalidate) or a new layout
 * (NeedParentUpdate); neither does anything without a manager. Visibility is two flags combined by
 * IsVisible, and focus is dropped through the manager when that combination turns false or the
 * control is disabled. DoPaint draws in fixed layers, and FindControl applies the flag filters
 * before the caller's test.
 */
#include "toolkit/ControlUI.h"

#include <algorithm>

#include "toolkit/AttributeParse.h"
#include "toolkit/Coordinates.h"
#include "toolkit/PaintManagerUI.h"
#include "toolkit/RenderEngine.h"

namespace DuiLib {

namespace {

// The comparisons are strict, so rectangles that only touch, or an empty one, do not intersect: a
// right of 10 against a left of 10 gives 10 < 10, which is false.
bool Intersects(const RECT& a, const RECT& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

}  // namespace

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
    if (m_pManager != nullptr) m_pManager->ReapObjects(this);
}

void CControlUI::SetName(LPCTSTR pstrName) {
    m_strName = pstrName == nullptr ? L"" : pstrName;
}

LPCTSTR CControlUI::GetClass() const {
    return L"ControlUI";
}

void* CControlUI::GetInterface(LPCTSTR pstrName) {
    // Only "Control" is answered here; null or any other name gives null, and CContainerUI falls
    // back to this for names it does not know.
    if (pstrName != nullptr && std::wstring(pstrName) == L"Control") return this;
    return nullptr;
}

void CControlUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool) {
    // Leaving a manager, or moving to another one, hands this control to the old manager's
    // ReapObjects; rejoining the same manager does not. bInit takes no part here.
    if (m_pManager != nullptr && m_pManager != pManager) m_pManager->ReapObjects(this);
    m_pManager = pManager;
    m_pParent = pParent;
}

std::wstring CControlUI::GetText() const {
    return m_strText;
}

void CControlUI::SetText(LPCTSTR pstrText) {
    const std::wstring text = pstrText == nullptr ? L"" : pstrText;
    if (text == m_strText) return;
    m_strText = text;
    Invalidate();
}

void CControlUI::SetUserData(LPCTSTR pstrText) {
    m_strUserData = pstrText == nullptr ? L"" : pstrText;
}

void CControlUI::SetToolTip(LPCTSTR pstrText) {
    m_strToolTip = pstrText == nullptr ? L"" : pstrText;
}

void CControlUI::SetPos(RECT rc, bool bNeedInvalidate) {
    // The rectangle is clamped first, and then an inverted rectangle collapses to zero width or
    // height.
    rc = ClampedRect(rc.left, rc.top, rc.right, rc.bottom);
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    // Invalidate reads m_rcItem, so this call must come before the store.
    if (bNeedInvalidate) Invalidate();  // the old place
    m_rcItem = rc;
    // The float offsets are rebuilt from the parent's current rectangle, so the next layout puts
    // the control back here: a parent at (100,40) and rc {130,60,180,90} give {30,20,80,50}.
    if (m_bFloat && m_pParent != nullptr) {
        const RECT& parent = m_pParent->GetPos();
        m_rcFloat =
            RECT{rc.left - parent.left, rc.top - parent.top, rc.right - parent.left, rc.bottom - parent.top};
    }
    if (bNeedInvalidate) Invalidate();  // the new place
}

void CControlUI::SetFloat(bool bFloat) {
    if (m_bFloat == bFloat) return;
    m_bFloat = bFloat;
    NeedParentUpdate();
}

void CControlUI::SetFixedWidth(int cx) {
    // A negative width becomes 0, the value that asks to share what is left.
    m_cxyFixed.cx = std::max(cx, 0);
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
    m_cxyFixed.cy = std::max(cy, 0);
    NeedParentUpdate();
}

void CControlUI::SetPadding(RECT rc) {
    m_rcPadding = rc;
    NeedParentUpdate();
}

// Only the fixed size is returned; the available size is ignored.
SIZE CControlUI::EstimateSize(SIZE) {
    return m_cxyFixed;
}

void CControlUI::SetVisible(bool bVisible) {
    if (m_bVisible == bVisible) return;
    const bool wasVisible = IsVisible();
    m_bVisible = bVisible;
    // Focus is dropped only when the combined visibility goes from shown to hidden; a control
    // already hidden by its container changes only its own flag.
    if (wasVisible && !IsVisible() && m_bFocused && m_pManager != nullptr) m_pManager->LoseFocus(this);
    NeedParentUpdate();
    Invalidate();
}

void CControlUI::SetInternVisible(bool bVisible) {
    const bool wasVisible = IsVisible();
    // The flag is stored with no early return and no repaint request; only the focus check
    // follows.
    m_bInternVisible = bVisible;
    if (wasVisible && !IsVisible() && m_bFocused && m_pManager != nullptr) m_pManager->LoseFocus(this);
}

void CControlUI::SetEnabled(bool bEnable) {
    if (m_bEnabled == bEnable) return;
    m_bEnabled = bEnable;
    if (!bEnable && m_bFocused && m_pManager != nullptr) m_pManager->LoseFocus(this);
    Invalidate();
}

void CControlUI::SetFocus() {
    if (m_pManager != nullptr) m_pManager->SetFocus(this);
}

void CControlUI::SetBkImage(LPCTSTR pstrImage) {
    const std::wstring image = pstrImage == nullptr ? L"" : pstrImage;
    if (image == m_strBkImage) return;
    m_strBkImage = image;
    Invalidate();
}

void CControlUI::SetBkColor(DWORD dwColor) {
    m_dwBkColor = dwColor;
    Invalidate();
}

void CControlUI::SetBorderColor(DWORD dwColor) {
    m_dwBorderColor = dwColor;
    Invalidate();
}

void CControlUI::SetBorderSize(int nSize) {
    m_nBorderSize = std::max(nSize, 0);
    Invalidate();
}

bool CControlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    const std::wstring name = pstrName == nullptr ? L"" : pstrName;
    const std::wstring value = pstrValue == nullptr ? L"" : pstrValue;
    DWORD color = 0;
    if (name == L"name") {
        SetName(value.c_str());
    } else if (name == L"text") {
        SetText(value.c_str());
    } else if (name == L"userdata") {
        SetUserData(value.c_str());
    } else if (name == L"tooltip") {
        SetToolTip(value.c_str());
    } else if (name == L"pos") {
        // "pos" sets both the float offsets and the fixed size, but not the float flag: given
        // {10,20,110,50}, the offsets are that rectangle and the fixed size is 100 by 30, while an
        // inverted rectangle gives size 0.
        const RECT given = ParseRect(value);
        const RECT rc = ClampedRect(given.left, given.top, given.right, given.bottom);
        m_rcFloat = rc;
        m_cxyFixed = SIZE{std::max<LONG>(rc.right - rc.left, 0), std::max<LONG>(rc.bottom - rc.top, 0)};
        NeedParentUpdate();
    } else if (name == L"float") {
        SetFloat(ParseBool(value));
    } else if (name == L"width") {
        SetFixedWidth(ParseInt(value));
    } else if (name == L"height") {
        SetFixedHeight(ParseInt(value));
    } else if (name == L"padding") {
        SetPadding(ParseRect(value));
    } else if (name == L"visible") {
        SetVisible(ParseBool(value));
    } else if (name == L"enabled") {
        SetEnabled(ParseBool(value));
    } else if (name == L"bkimage") {
        SetBkImage(value.c_str());
    } else if (name == L"bkcolor") {
        // A colour that does not parse returns false and leaves the old colour in place.
        if (!ParseColor(value, color)) return false;
        SetBkColor(color);
    } else if (name == L"bordercolor") {
        if (!ParseColor(value, color)) return false;
        SetBorderColor(color);
    } else if (name == L"bordersize") {
        SetBorderSize(ParseInt(value));
    } else if (name == L"tabindex") {
        SetTabIndex(ParseInt(value));
    } else if (name == L"default") {
        m_bDefault = ParseBool(value);
    } else if (name == L"cancel") {
        m_bCancel = ParseBool(value);
    } else {
        // Unknown names return false, which CContainerUI::SetAttribute passes on as its own
        // result.
        return false;
    }
    return true;
}

bool CControlUI::WantsKey(TCHAR) const {
    return false;
}

std::wstring CControlUI::LabelText() const {
    // A control with no name, or one outside a window that has a root, has no label.
    if (m_strName.empty() || m_pManager == nullptr || m_pManager->GetRoot() == nullptr) return L"";
    // UIFIND_ALL searches the whole tree, hidden and disabled controls included; the first label
    // in depth-first order, children before their container, wins.
    CControlUI* label = m_pManager->GetRoot()->FindControl(
        [this](CControlUI* control) { return control->GetLabelTarget() == m_strName; }, nullptr, UIFIND_ALL);
    return label != nullptr ? label->GetText() : L"";
}

std::wstring CControlUI::LabelOrToolTip() const {
    std::wstring name = LabelText();
    return name.empty() ? m_strToolTip : name;
}

std::wstring CControlUI::GetAccessibleName() const {
    // A control without text of its own (a check box, a picture button) is named by its label
    // or, with none, by its tooltip.
    std::wstring name = GetText();
    return name.empty() ? LabelOrToolTip() : name;
}

UINT CControlUI::GetAccessibleState() const {
    UINT state = 0;
    if (IsFocusable()) state |= UISTATE_FOCUSABLE;
    if (IsFocused()) state |= UISTATE_FOCUSED;
    if (!IsEnabled()) state |= UISTATE_DISABLED;
    if (m_bDefault) state |= UISTATE_DEFAULT;
    return state;
}

void CControlUI::Invalidate() {
    if (m_pManager != nullptr && IsVisible()) m_pManager->Invalidate(m_rcItem);
}

void CControlUI::NeedParentUpdate() {
    if (m_pManager != nullptr) m_pManager->NeedUpdate();
}

void CControlUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    // The layers go back to front, so the border is drawn over text and pictures; each layer draws
    // the whole m_rcItem, and rcPaint only decides whether to paint at all.
    if (!Intersects(rcPaint, m_rcItem)) return;
    PaintBkColor(hDC);
    PaintBkImage(hDC);
    PaintStatusImage(hDC);
    PaintText(hDC);
    PaintBorder(hDC);
}

void CControlUI::PaintBkColor(HDC hDC) {
    // A colour value of 0 counts as none and draws nothing.
    if (m_dwBkColor != 0) CRenderEngine::DrawColor(hDC, m_rcItem, m_dwBkColor);
}

void CControlUI::PaintBkImage(HDC hDC) {
    if (!m_strBkImage.empty()) DrawImage(hDC, m_strBkImage);
}

void CControlUI::PaintStatusImage(HDC) {}

void CControlUI::PaintText(HDC) {}

void CControlUI::PaintBorder(HDC hDC) {
    if (m_nBorderSize > 0 && m_dwBorderColor != 0) {
        CRenderEngine::DrawBorder(hDC, m_rcItem, m_nBorderSize, m_dwBorderColor);
    }
}

void CControlUI::DoEvent(TEventUI&) {}

bool CControlUI::Activate() {
    // The base action does nothing; it only reports whether the control could act.
    return IsVisible() && IsEnabled();
}

CControlUI* CControlUI::FindControl(const FindProc& proc, const POINT* pPoint, UINT uFlags) {
    if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
    if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
    if (uFlags & UIFIND_HITTEST) {
        // The rectangle is half-open: with {0,0,10,10}, x 10 misses and x 9 hits; a null point
        // always misses.
        if (pPoint == nullptr || pPoint->x < m_rcItem.left || pPoint->x >= m_rcItem.right ||
            pPoint->y < m_rcItem.top || pPoint->y >= m_rcItem.bottom) {
            return nullptr;
        }
    }
    // The flags are applied before proc, so proc is never called for a control that was filtered
    // out.
    return proc(this) ? this : nullptr;
}

bool CControlUI::DrawImage(HDC hDC, const std::wstring& strImage) {
    return CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcItem, strImage);
}

}  // namespace DuiLib
