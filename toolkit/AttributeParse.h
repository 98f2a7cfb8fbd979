#pragma once
// Reading layout attribute values: numbers, "l,t,r,b" rectangles, "cx,cy" sizes, booleans and
// colours ("#AARRGGBB", "#RRGGBB", "0xAARRGGBB"). Missing numbers read as 0; a number beyond the
// int range reads as the nearer end of it. Whether a number is sane for its use is the layout
// check's business (LayoutBounds.h).
#include <string>
#include <vector>

#include "toolkit/WinDef.h"

namespace DuiLib {

// Every decimal integer in the text, in order; anything between them is skipped.
std::vector<long> ParseNumbers(const std::wstring& text);
int ParseInt(const std::wstring& text);
bool ParseBool(const std::wstring& text);  // "true" or "1"
RECT ParseRect(const std::wstring& text);
SIZE ParseSize(const std::wstring& text);
// False when the text is no colour.
bool ParseColor(const std::wstring& text, DWORD& dwColor);
// The DT_ alignment flags of words such as "left", "center", "right", "top", "vcenter", "bottom";
// words not given keep the bits of uCurrent.
UINT ParseAlign(const std::wstring& text, UINT uCurrent);

// The key='value' parts of a picture attribute ("file='a.png' source='0,0,10,10' dest='...'"),
// keys without surrounding blanks, in order; reading stops at the first part without its quotes.
// A plain file name (no quote at all) gives no parts.
struct CQuotedPart {
    std::wstring strKey;
    std::wstring strValue;
};
std::vector<CQuotedPart> SplitQuotedParts(const std::wstring& text);

}  // namespace DuiLib
