#pragma once
// The sane range of every number a layout may hold. A layout file is data: a window 65536 px a
// side would ask for a 16 GiB back buffer, and numbers near the ends of the int range overflow
// the layout arithmetic. CDialogBuilder refuses a layout with a number outside its range.
//
// Ranges, by attribute:
//   Window  size (0: keep the created size) and roundcorner 0..16384; caption -32768..32768
//   Font    id -1..1023; size 1..1024
//   control pos, padding, inset, textpadding -32768..32768, and pos at most 16384 wide and high;
//           width, height, bordersize, childpadding, itemheight, dropheight 0..16384;
//           font -1..1023; min, max, value -1000000000..1000000000; maxchar 0..1048576;
//           the source='...' and dest='...' parts of any picture attribute ("...image") -32768..32768
// Other attributes hold no numbers the toolkit reads.
#include <string>

namespace DuiLib {

// A window or a control is at most this many pixels a side.
inline constexpr long kMaxLayoutExtent = 16384;
// Positions and offsets, either sign.
inline constexpr long kMaxLayoutOffset = 32768;
inline constexpr long kMaxFontIndex = 1023;
inline constexpr long kMaxFontSize = 1024;
inline constexpr long kMaxProgressValue = 1000000000;
inline constexpr long kMaxEditChars = 1048576;
// Elements nested deeper than this: the builder, the layout and the painting all recurse.
inline constexpr int kMaxLayoutDepth = 256;

enum class LayoutElement { Window, Font, Control };

// Empty text when every number in the attribute's value lies in its range (or the attribute holds
// no numbers); else what is wrong, such as "65536 is outside 0..16384".
std::wstring CheckLayoutNumbers(LayoutElement element, const std::wstring& attribute,
                                const std::wstring& value);

}  // namespace DuiLib
