#pragma once
// A progress bar: a value between a minimum and a maximum (0 to 100 unless the layout says
// otherwise). The fore picture (or fore colour) fills the share of the bar that the value has
// reached, from the left (or from the bottom when not horizontal); the picture keeps the bar's
// full size and is cut, not squeezed.
#include "toolkit/LabelUI.h"

namespace DuiLib {

class CProgressUI : public CLabelUI {
public:
    CProgressUI();

    LPCTSTR GetClass() const override;
    // "Progress" gives this control.
    void* GetInterface(LPCTSTR pstrName) override;

    int GetMinValue() const { return m_nMin; }
    int GetMaxValue() const { return m_nMax; }
    int GetValue() const { return m_nValue; }
    void SetMinValue(int nMin);
    void SetMaxValue(int nMax);
    // Kept as given; drawing clamps it to the range.
    void SetValue(int nValue);
    void SetForeImage(LPCTSTR pstrImage);

    EAccessibleRole GetAccessibleRole() const override { return EAccessibleRole::ProgressBar; }

    bool SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintStatusImage(HDC hDC) override;

private:
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nValue = 0;
    bool m_bHorizontal = true;
    std::wstring m_strForeImage;
    DWORD m_dwForeColor = 0;
};

}  // namespace DuiLib
