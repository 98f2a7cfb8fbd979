/*
 * Parses a label's attributes into font, colours, DT_ style flags, padding, link flag and "for"
 * target, and paints its text inside the padded rectangle in a colour picked by the enabled state.
 * Mouse input is tracked through m_bPressed, so a click counts only when both the press and the
 * release land inside the control. Activate either acts on the control named by "for" (focus, and
 * a press if it answers "Option") or sends "click".
 */
#include "toolkit/LabelUI.h"

#include "toolkit/AttributeParse.h"
#include "toolkit/Coordinates.h"
#include "toolkit/PaintManagerUI.h"
#include "toolkit/RenderEngine.h"

namespace DuiLib {

CLabelUI::CLabelUI() = default;

LPCTSTR CLabelUI::GetClass() const {
    return L"LabelUI";
}

void* CLabelUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName != nullptr && std::wstring(pstrName) == L"Label") return this;
    return CControlUI::GetInterface(pstrName);
}

void CLabelUI::SetFont(int iFont) {
    m_iFont = iFont;
    Invalidate();
}

void CLabelUI::SetTextColor(DWORD dwColor) {
    m_dwTextColor = dwColor;
    Invalidate();
}

void CLabelUI::SetDisabledTextColor(DWORD dwColor) {
    m_dwDisabledTextColor = dwColor;
    Invalidate();
}

void CLabelUI::SetTextStyle(UINT uStyle) {
    m_uTextStyle = uStyle;
    Invalidate();
}

void CLabelUI::SetTextPadding(RECT rc) {
    m_rcTextPadding = rc;
    Invalidate();
}

bool CLabelUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    const std::wstring name = pstrName == nullptr ? L"" : pstrName;
    const std::wstring value = pstrValue == nullptr ? L"" : pstrValue;
    DWORD color = 0;
    if (name == L"font") {
        SetFont(ParseInt(value));
    } else if (name == L"textcolor") {
        // An unparseable colour returns false and leaves the old colour in place.
        if (!ParseColor(value, color)) return false;
        SetTextColor(color);
    } else if (name == L"disabledtextcolor") {
        if (!ParseColor(value, color)) return false;
        SetDisabledTextColor(color);
    } else if (name == L"align" || name == L"valign") {
        SetTextStyle(ParseAlign(value, m_uTextStyle));
    } else if (name == L"endellipsis") {
        SetTextStyle(ParseBool(value) ? (m_uTextStyle | DT_END_ELLIPSIS) : (m_uTextStyle & ~DT_END_ELLIPSIS));
    } else if (name == L"multiline") {
        // DT_SINGLELINE and DT_WORDBREAK are swapped as a pair so exactly one is set: the default
        // DT_LEFT | DT_VCENTER | DT_SINGLELINE with multiline true becomes DT_LEFT | DT_VCENTER |
        // DT_WORDBREAK.
        SetTextStyle(ParseBool(value) ? ((m_uTextStyle & ~DT_SINGLELINE) | DT_WORDBREAK)
                                      : ((m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE));
    } else if (name == L"textpadding") {
        SetTextPadding(ParseRect(value));
    } else if (name == L"link") {
        // Changes focusability, accessible role and key handling, not the look, so nothing is
        // invalidated.
        m_bLink = ParseBool(value);
    } else if (name == L"for") {
        m_strFor = value;
    } else {
        return CControlUI::SetAttribute(pstrName, pstrValue);
    }
    return true;
}

RECT CLabelUI::TextRect() const {
    // The edges are added in int64_t, so padding can't overflow int before ClampedRect gets them.
    return ClampedRect(
        int64_t{m_rcItem.left} + m_rcTextPadding.left, int64_t{m_rcItem.top} + m_rcTextPadding.top,
        int64_t{m_rcItem.right} - m_rcTextPadding.right, int64_t{m_rcItem.bottom} - m_rcTextPadding.bottom);
}

DWORD CLabelUI::CurrentTextColor() const {
    return IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
}

void CLabelUI::PaintText(HDC hDC) {
    const std::wstring text = GetText();
    if (text.empty()) return;
    CRenderEngine::DrawText(hDC, m_pManager, TextRect(), text, CurrentTextColor(), m_iFont, m_uTextStyle);
}

bool CLabelUI::Inside(const RECT& rc, POINT pt) {
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

void CLabelUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
            // A double click counts as a press, so the second click of a double click activates
            // again on release.
            m_bPressed = IsEnabled() && Inside(m_rcItem, event.ptMouse);
            break;
        case UIEVENT_BUTTONUP:
            if (m_bPressed) {
                m_bPressed = false;
                // m_bPressed is cleared before Activate, so no member is touched once the control
                // may be gone.
                if (Inside(m_rcItem, event.ptMouse)) Activate();  // may end this control's life
            }
            break;
        case UIEVENT_KEYDOWN:
            if (m_bLink && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) Activate();
            break;
        default:
            break;
    }
}

EAccessibleRole CLabelUI::GetAccessibleRole() const {
    return m_bLink ? EAccessibleRole::Link : EAccessibleRole::Text;
}

bool CLabelUI::Activate() {
    if (!CControlUI::Activate()) return false;
    if (m_pManager == nullptr) return true;
    if (!m_strFor.empty()) {
        CControlUI* target = m_pManager->FindControl(m_strFor.c_str());
        // A target that is missing, hidden or disabled swallows the click: true is returned and no
        // "click" is sent.
        if (target == nullptr || !target->IsVisible() || !target->IsEnabled()) return true;
        if (target->IsFocusable()) target->SetFocus();
        // Only a target answering "Option" is pressed; any other target only gets the focus.
        if (target->GetInterface(L"Option") != nullptr) target->Activate();
        return true;
    }
    m_pManager->SendNotify(this, L"click");
    return true;
}

}  // namespace DuiLib
