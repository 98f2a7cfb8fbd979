#pragma once
// A container that lines its flowing children up left to right: each takes its fixed size in that
// direction, the children without one share what is left equally, with the child padding between
// them and each child's own padding around it. Floating children are placed by their offsets.
#include "toolkit/ContainerUI.h"

namespace DuiLib {

class CHorizontalLayoutUI : public CContainerUI {
public:
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

}  // namespace DuiLib
