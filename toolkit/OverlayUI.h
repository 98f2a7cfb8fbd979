#pragma once
// A control's piece drawn above everything else in its window and served input first while open
// (a combo box's drop-down list). The paint manager holds at most one.
#include "toolkit/EventUI.h"

namespace DuiLib {

class CControlUI;

class IOverlayUI {
public:
    virtual ~IOverlayUI() = default;
    virtual CControlUI* GetOverlayOwner() = 0;
    virtual RECT GetOverlayRect() = 0;  // client coordinates
    virtual void PaintOverlay(HDC hDC) = 0;
    virtual void DoOverlayEvent(TEventUI& event) = 0;
    // Closes without choosing (a click elsewhere, the window losing focus).
    virtual void CloseOverlay() = 0;
};

}  // namespace DuiLib
