#pragma once
// The language table: display name to language code, both wide text. Ordered by the names'
// UTF-16 code units, so that the list reads the same as on a system whose wide text is UTF-16
// (wchar_t holds whole code points here, which would put names with characters beyond U+FFFF
// after names with characters from U+E000 to U+FFFF).
#include <map>
#include <string>

namespace i18n {

struct CUtf16Less {
    bool operator()(const std::wstring& left, const std::wstring& right) const;
};

using LanguageTable = std::map<std::wstring, std::wstring, CUtf16Less>;

}  // namespace i18n
