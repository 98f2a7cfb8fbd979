#pragma once
// A text control: text in a layout font, colour, alignment (DT_ flags: one line and vertically
// centred unless "multiline"), optional ellipsis at the end, padding. A click on it (press and
// release inside while enabled) sends "click", so texts can serve as links.
// "link" makes it a link for the keyboard too: it takes the focus, and Enter or Space press it.
// "for" (labels and texts; not buttons, options or check boxes) names the control it labels: a click gives
// that control the focus and presses a check box or option (as a click on the box would) instead of sending
// its own "click", and the label's text names that control for assistive technology.
#include "toolkit/ControlUI.h"

namespace DuiLib {

class CLabelUI : public CControlUI {
public:
    CLabelUI();

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;

    int GetFont() const { return m_iFont; }
    void SetFont(int iFont);
    DWORD GetTextColor() const { return m_dwTextColor; }
    void SetTextColor(DWORD dwColor);
    void SetDisabledTextColor(DWORD dwColor);
    UINT GetTextStyle() const { return m_uTextStyle; }
    void SetTextStyle(UINT uStyle);
    const RECT& GetTextPadding() const { return m_rcTextPadding; }
    void SetTextPadding(RECT rc);

    bool IsLink() const { return m_bLink; }
    bool IsFocusable() const override { return m_bLink && IsEnabled(); }
    bool WantsKey(TCHAR chKey) const override { return m_bLink && chKey == VK_RETURN; }
    std::wstring GetLabelTarget() const override { return m_strFor; }
    EAccessibleRole GetAccessibleRole() const override;

    bool SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintText(HDC hDC) override;
    void DoEvent(TEventUI& event) override;
    // Sends "click" (or acts on the control it labels); false when hidden or disabled.
    bool Activate() override;

protected:
    virtual DWORD CurrentTextColor() const;
    RECT TextRect() const;
    static bool Inside(const RECT& rc, POINT pt);

    int m_iFont = -1;
    DWORD m_dwTextColor = 0xFF000000;
    DWORD m_dwDisabledTextColor = 0xFFA0A0A0;
    UINT m_uTextStyle = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    RECT m_rcTextPadding;
    bool m_bPressed = false;
    bool m_bLink = false;
    std::wstring m_strFor;
};

}  // namespace DuiLib
