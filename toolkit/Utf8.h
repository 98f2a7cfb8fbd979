#pragma once
// Wide text (a surrogate pair where wchar_t holds 2 bytes) to UTF-8 and back, for the text renderer and file names. Code
// points that cannot be encoded, and bytes that do not decode, become U+FFFD: text shown on
// screen should never vanish because of one bad character.
#include <string>

namespace toolkit {

std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);

}  // namespace toolkit
