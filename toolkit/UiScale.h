#pragma once
// The screen scale of every window: how many screen pixels one layout pixel takes. Layouts,
// controls and window messages keep their 1x numbers; the native window, its back buffer, the
// input from the display and the screen's geometry are in screen pixels, and the toolkit maps
// between the two at those edges only.
//
// The scale comes from the desktop (the backend's DPI, see Backend.h) rounded to a step, unless
// the program set an override. It is fixed while windows exist, since their back buffers and
// native sizes follow it. Any thread may read it.
#include <string>

#include "toolkit/WinDef.h"

namespace toolkit {

// The steps a scale is rounded to.
inline constexpr double kScaleSteps[] = {1.0, 1.25, 1.5, 2.0, 3.0};

// The nearest step to a raw factor (ties go to the smaller step); below 1 gives 1, above 3
// gives 3, and zero, negative or not-a-number gives 1.
double RoundScale(double dRaw);
// The factor for a DPI value (96 = 1); 0 or less gives 0 (unknown).
double ScaleFromDpi(double dDpi);
// "Xft.dpi" from an X resource string (lines of "name:\tvalue"); 0 when absent or not a number.
double ParseXftDpi(const std::string& strResources);

// Takes the program's own scale (rounded to a step), or 0 to follow the desktop. False, and
// nothing changed, while windows exist.
bool SetScaleOverride(double dScale);
// The scale in force: the override, else the desktop's as the backend reported it when it started.
double CurrentScale();
// Called by the message queue when a backend starts (raw desktop factor, 0 when unknown).
void SetDesktopScale(double dRaw);

// Layout pixels to screen pixels and back. Rectangles keep their edges on whole pixels.
int ToScreen(int n);
RECT ToScreen(const RECT& rc);
POINT ToScreen(POINT pt);
RECT ToLayout(const RECT& rc);
POINT ToLayout(POINT pt);

}  // namespace toolkit
