#pragma once
// A one-line text field: typed characters replace the selection at the caret; Left, Right, Home
// and End move the caret (with Shift they extend the selection); Backspace and Delete remove;
// Ctrl+A selects all, Ctrl+C copies, Ctrl+X cuts, Ctrl+V pastes (the first line of the
// clipboard); a click places the caret, dragging selects, a double click selects all. The text
// scrolls to keep the caret in view. Sends "textchanged" after every change. Enter: with
// "wantreturn" the field keeps it and sends "return"; otherwise it presses the window's default
// button. Tab and Esc are always the window's.
#include "toolkit/LabelUI.h"

namespace DuiLib {

class CEditUI : public CLabelUI {
public:
    CEditUI();

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    bool IsFocusable() const override { return IsEnabled(); }
    bool WantsKey(TCHAR chKey) const override { return chKey == VK_RETURN && m_bWantReturn; }
    bool HasOwnFocusCue() const override { return !m_strFocusedImage.empty(); }
    EAccessibleRole GetAccessibleRole() const override { return EAccessibleRole::Edit; }
    // Its label's text (else its tooltip): the field's own text is its value, not its name.
    std::wstring GetAccessibleName() const override { return LabelOrToolTip(); }
    UINT GetAccessibleState() const override;

    // Puts the caret after the text, with nothing selected.
    void SetText(LPCTSTR pstrText) override;
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(bool bReadOnly);
    int GetMaxChar() const { return m_nMaxChar; }
    void SetMaxChar(int nMax);

    // Caret and selection as character indexes; the selection runs between the anchor and the caret.
    int GetCaret() const { return m_nCaret; }
    void SetSel(int nStart, int nEnd);
    void GetSel(int& nStart, int& nEnd) const;
    std::wstring GetSelText() const;
    // Replaces the selection with the text (as typed: limited to one line and to the maximum).
    void ReplaceSel(const std::wstring& strText);

    // A new size keeps the caret in view (a field laid out while hidden had no width).
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    bool SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintText(HDC hDC) override;
    void DoEvent(TEventUI& event) override;

private:
    void KeyDown(TEventUI& event);
    void MoveCaret(int nCaret, bool bExtend);
    int CaretFromPoint(POINT pt);
    void ScrollToCaret();
    void Changed();

    bool m_bReadOnly = false;
    bool m_bWantReturn = false;
    int m_nMaxChar = 255;
    int m_nCaret = 0;
    int m_nAnchor = 0;
    int m_nScroll = 0;  // pixels of text scrolled out on the left
    bool m_bSelecting = false;
    bool m_bHot = false;
    std::wstring m_strNormalImage;
    std::wstring m_strHotImage;
    std::wstring m_strFocusedImage;
    std::wstring m_strDisabledImage;
    DWORD m_dwSelectionColor = 0xFF3399FF;
    DWORD m_dwSelectedTextColor = 0xFFFFFFFF;
};

}  // namespace DuiLib
