/*
 * The push button on top of the label: setters and attributes store one picture per look,
 * PaintStatusImage and CurrentTextColor choose among them from the enabled, pushed, hot and
 * focused state, and DoEvent drives that state from mouse and key events. m_bCaptured marks a
 * press that began inside the button. Only a captured press follows later moves, and only a
 * captured press can end in Activate on release.
 */
#include "toolkit/ButtonUI.h"

#include "toolkit/AttributeParse.h"

namespace DuiLib {

CButtonUI::CButtonUI() {
    // Button captions default to one line, centred both ways.
    m_uTextStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
}

LPCTSTR CButtonUI::GetClass() const {
    return L"ButtonUI";
}

void* CButtonUI::GetInterface(LPCTSTR pstrName) {
    // Only the exact name "Button" matches here; every other name, null included, goes on to the
    // label's lookup.
    if (pstrName != nullptr && std::wstring(pstrName) == L"Button") return this;
    return CLabelUI::GetInterface(pstrName);
}

// A null path clears the picture, so painting falls back to the normal one for that state; each
// setter repaints at once.
void CButtonUI::SetNormalImage(LPCTSTR pstrImage) {
    m_strNormalImage = pstrImage == nullptr ? L"" : pstrImage;
    Invalidate();
}

void CButtonUI::SetHotImage(LPCTSTR pstrImage) {
    m_strHotImage = pstrImage == nullptr ? L"" : pstrImage;
    Invalidate();
}

void CButtonUI::SetPushedImage(LPCTSTR pstrImage) {
    m_strPushedImage = pstrImage == nullptr ? L"" : pstrImage;
    Invalidate();
}

void CButtonUI::SetFocusedImage(LPCTSTR pstrImage) {
    m_strFocusedImage = pstrImage == nullptr ? L"" : pstrImage;
    Invalidate();
}

void CButtonUI::SetDisabledImage(LPCTSTR pstrImage) {
    m_strDisabledImage = pstrImage == nullptr ? L"" : pstrImage;
    Invalidate();
}

bool CButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    const std::wstring name = pstrName == nullptr ? L"" : pstrName;
    const std::wstring value = pstrValue == nullptr ? L"" : pstrValue;
    // Unreadable colour text returns false and keeps the old colour; names not handled here go to
    // the label, so label attributes still work on buttons.
    DWORD color = 0;
    if (name == L"normalimage") {
        SetNormalImage(value.c_str());
    } else if (name == L"hotimage") {
        SetHotImage(value.c_str());
    } else if (name == L"pushedimage") {
        SetPushedImage(value.c_str());
    } else if (name == L"focusedimage") {
        SetFocusedImage(value.c_str());
    } else if (name == L"disabledimage") {
        SetDisabledImage(value.c_str());
    } else if (name == L"hottextcolor") {
        if (!ParseColor(value, color)) return false;
        m_dwHotTextColor = color;
    } else if (name == L"pushedtextcolor") {
        if (!ParseColor(value, color)) return false;
        m_dwPushedTextColor = color;
    } else if (name == L"for") {
        return false;  // a button acts for itself: two that named each other would press each other forever
    } else {
        return CLabelUI::SetAttribute(pstrName, pstrValue);
    }
    return true;
}

void CButtonUI::PaintStatusImage(HDC hDC) {
    // The most specific picture that exists wins; the normal picture is the fallback.
    if (!IsEnabled()) {
        // A picture that fails to draw counts as missing. Only one state's picture is tried: a
        // pushed button without a pushed picture skips the hot and focused ones and goes straight
        // to normal.
        if (!m_strDisabledImage.empty() && DrawImage(hDC, m_strDisabledImage)) return;
    } else if (m_bPushed) {
        if (!m_strPushedImage.empty() && DrawImage(hDC, m_strPushedImage)) return;
    } else if (m_bHot) {
        if (!m_strHotImage.empty() && DrawImage(hDC, m_strHotImage)) return;
    } else if (IsFocused()) {
        if (!m_strFocusedImage.empty() && DrawImage(hDC, m_strFocusedImage)) return;
    }
    if (!m_strNormalImage.empty()) DrawImage(hDC, m_strNormalImage);
}

DWORD CButtonUI::CurrentTextColor() const {
    // A colour of 0 counts as unset, so a hot or pushed colour of fully transparent black can
    // never be chosen. Example: pushed and hot, pushed colour 0, hot colour 0xFF0000FF gives the
    // hot colour.
    if (!IsEnabled()) return m_dwDisabledTextColor;
    if (m_bPushed && m_dwPushedTextColor != 0) return m_dwPushedTextColor;
    if (m_bHot && m_dwHotTextColor != 0) return m_dwHotTextColor;
    return m_dwTextColor;
}

void CButtonUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
            // Only a press inside the item rectangle captures; a double click counts as another
            // press, so quick clicks still push.
            if (IsEnabled() && Inside(m_rcItem, event.ptMouse)) {
                m_bPushed = true;
                m_bCaptured = true;
                Invalidate();
            }
            break;
        case UIEVENT_MOUSEMOVE:
            // While captured, the pushed look follows the pointer: dragging off un-pushes,
            // dragging back pushes again, and only a change repaints.
            if (m_bCaptured) {
                const bool pushed = Inside(m_rcItem, event.ptMouse);
                if (pushed != m_bPushed) {
                    m_bPushed = pushed;
                    Invalidate();
                }
            }
            break;
        case UIEVENT_BUTTONUP:
            if (m_bCaptured) {
                // State is cleared and repainted before Activate, so no member is touched after
                // it; a release outside after dragging off sends nothing.
                m_bCaptured = false;
                m_bPushed = false;
                Invalidate();
                if (Inside(m_rcItem, event.ptMouse)) Activate();  // may end this control's life
            }
            break;
        case UIEVENT_MOUSEENTER:
            // A disabled button does not turn hot on entry, but leaving always clears hot.
            if (IsEnabled() && !m_bHot) {
                m_bHot = true;
                Invalidate();
            }
            break;
        case UIEVENT_MOUSELEAVE:
            if (m_bHot) {
                m_bHot = false;
                Invalidate();
            }
            break;
        case UIEVENT_KEYDOWN:
            // Keys activate at once, without showing the pushed look.
            if (event.chKey == VK_SPACE || event.chKey == VK_RETURN) Activate();
            break;
        default:
            break;
    }
}

}  // namespace DuiLib
