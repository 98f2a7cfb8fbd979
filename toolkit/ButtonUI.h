#pragma once
// A push button: pictures for the normal, hot (mouse over), pushed, focused and disabled looks,
// text colours for hot and pushed, centred text. "click" is sent when the button is released
// over itself, or on Space or Enter while it has the focus.
#include "toolkit/LabelUI.h"

namespace DuiLib {

class CButtonUI : public CLabelUI {
public:
    CButtonUI();

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    bool IsFocusable() const override { return true; }
    // Enter presses a focused button (Space too, as every key other than Tab and Esc reaches it).
    bool WantsKey(TCHAR chKey) const override { return chKey == VK_RETURN; }
    bool HasOwnFocusCue() const override { return !m_strFocusedImage.empty(); }
    EAccessibleRole GetAccessibleRole() const override { return EAccessibleRole::Button; }

    void SetNormalImage(LPCTSTR pstrImage);
    void SetHotImage(LPCTSTR pstrImage);
    void SetPushedImage(LPCTSTR pstrImage);
    void SetFocusedImage(LPCTSTR pstrImage);
    void SetDisabledImage(LPCTSTR pstrImage);
    bool IsHot() const { return m_bHot; }
    bool IsPushed() const { return m_bPushed; }

    bool SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintStatusImage(HDC hDC) override;
    void DoEvent(TEventUI& event) override;

protected:
    DWORD CurrentTextColor() const override;

    bool m_bHot = false;
    bool m_bPushed = false;
    bool m_bCaptured = false;
    std::wstring m_strNormalImage;
    std::wstring m_strHotImage;
    std::wstring m_strPushedImage;
    std::wstring m_strFocusedImage;
    std::wstring m_strDisabledImage;
    DWORD m_dwHotTextColor = 0;
    DWORD m_dwPushedTextColor = 0;
};

}  // namespace DuiLib
