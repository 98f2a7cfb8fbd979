#pragma once
// Reading layout attribute values: numbers, "l,t,r,b" rectangles, "cx,cy" sizes, booleans and
// colours ("#AARRGGBB", "#RRGGBB", "0xAARRGGBB"). Missing numbers read as 0.
#include <string>

#include "toolkit/WinDef.h"

namespace DuiLib {

int ParseInt(const std::wstring& text);
bool ParseBool(const std::wstring& text);  // "true" or "1"
RECT ParseRect(const std::wstring& text);
SIZE ParseSize(const std::wstring& text);
// False when the text is no colour.
bool ParseColor(const std::wstring& text, DWORD& dwColor);
// The DT_ alignment flags of words such as "left", "center", "right", "top", "vcenter", "bottom";
// words not given keep the bits of uCurrent.
UINT ParseAlign(const std::wstring& text, UINT uCurrent);

}  // namespace DuiLib
