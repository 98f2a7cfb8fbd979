/*
 * A label that also draws how far a value lies between a minimum and a maximum, filling from the
 * left or from the bottom with a colour and an optional image. The setters store the value and
 * repaint; layout attributes reach them through SetAttribute, and anything it does not know goes
 * to the label. The filled part is computed again on every paint.
 */
#include "toolkit/ProgressUI.h"

#include <algorithm>

#include "toolkit/AttributeParse.h"
#include "toolkit/DeviceContext.h"
#include "toolkit/RenderEngine.h"

namespace DuiLib {

CProgressUI::CProgressUI() {
    m_uTextStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
}

LPCTSTR CProgressUI::GetClass() const {
    return L"ProgressUI";
}

void* CProgressUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName != nullptr && std::wstring(pstrName) == L"Progress") return this;
    return CLabelUI::GetInterface(pstrName);
}

void CProgressUI::SetMinValue(int nMin) {
    m_nMin = nMin;
    Invalidate();
}

void CProgressUI::SetMaxValue(int nMax) {
    m_nMax = nMax;
    Invalidate();
}

void CProgressUI::SetValue(int nValue) {
    // Setting the same value again causes no repaint.
    if (nValue == m_nValue) return;
    m_nValue = nValue;
    Invalidate();
}

void CProgressUI::SetForeImage(LPCTSTR pstrImage) {
    m_strForeImage = pstrImage == nullptr ? L"" : pstrImage;
    Invalidate();
}

bool CProgressUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    const std::wstring name = pstrName == nullptr ? L"" : pstrName;
    const std::wstring value = pstrValue == nullptr ? L"" : pstrValue;
    DWORD color = 0;
    if (name == L"min") {
        SetMinValue(ParseInt(value));
    } else if (name == L"max") {
        SetMaxValue(ParseInt(value));
    } else if (name == L"value") {
        SetValue(ParseInt(value));
    } else if (name == L"hor") {
        m_bHorizontal = ParseBool(value);
    } else if (name == L"foreimage") {
        SetForeImage(value.c_str());
    } else if (name == L"forecolor") {
        // A colour that does not parse is rejected, and the old colour is kept.
        if (!ParseColor(value, color)) return false;
        m_dwForeColor = color;
    } else {
        return CLabelUI::SetAttribute(pstrName, pstrValue);
    }
    return true;
}

void CProgressUI::PaintStatusImage(HDC hDC) {
    // An empty or reversed range draws no bar.
    if (m_nMax <= m_nMin) return;
    // In doubles: the difference of two ints need not fit an int.
    const double share = std::clamp(
        (static_cast<double>(m_nValue) - m_nMin) / (static_cast<double>(m_nMax) - m_nMin), 0.0, 1.0);
    RECT filled = m_rcItem;
    if (m_bHorizontal) {
        // Example: min 0, max 200, value 50 and width 101 give a share of 0.25, and 25.25 + 0.5
        // truncates to 25 pixels, so the result is rounded to the nearest pixel.
        filled.right = m_rcItem.left + static_cast<LONG>((m_rcItem.right - m_rcItem.left) * share + 0.5);
    } else {
        // Vertical bars grow upward from the bottom edge.
        filled.top = m_rcItem.bottom - static_cast<LONG>((m_rcItem.bottom - m_rcItem.top) * share + 0.5);
    }
    if (filled.right <= filled.left || filled.bottom <= filled.top) return;
    // A colour of 0 draws no fill.
    if (m_dwForeColor != 0) CRenderEngine::DrawColor(hDC, filled, m_dwForeColor);
    if (!m_strForeImage.empty()) {
        CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, filled, m_strForeImage);
    }
}

}  // namespace DuiLib
