#pragma once
// A text control whose text wraps over several lines, starting at the top left.
#include "toolkit/LabelUI.h"

namespace DuiLib {

class CTextUI : public CLabelUI {
public:
    CTextUI();
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
};

}  // namespace DuiLib
