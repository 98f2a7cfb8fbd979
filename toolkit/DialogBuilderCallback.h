#pragma once
// Lets a window make its own control types while a layout is built.
#include "toolkit/WinDef.h"

namespace DuiLib {

class CControlUI;

class IDialogBuilderCallback {
public:
    virtual ~IDialogBuilderCallback() = default;
    // A new control for the layout's type name, or null to let the builder make its standard one.
    // The layout tree owns what is returned.
    virtual CControlUI* CreateControl(LPCTSTR pstrClass) = 0;
};

}  // namespace DuiLib
