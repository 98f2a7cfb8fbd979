#include "i18n/LanguageTable.h"

namespace i18n {
namespace {

// The first UTF-16 code unit of a code point: characters beyond U+FFFF start with a high
// surrogate, which sorts below U+E000.
char32_t LeadUnit(wchar_t c) {
    const char32_t cp = static_cast<char32_t>(c);
    return cp > 0xFFFF ? 0xD800 + ((cp - 0x10000) >> 10) : cp;
}

char32_t TrailUnit(wchar_t c) {
    const char32_t cp = static_cast<char32_t>(c);
    return cp > 0xFFFF ? 0xDC00 + ((cp - 0x10000) & 0x3FF) : 0;
}

}  // namespace

bool CUtf16Less::operator()(const std::wstring& left, const std::wstring& right) const {
    const size_t n = std::min(left.size(), right.size());
    for (size_t i = 0; i < n; ++i) {
        if (left[i] == right[i]) continue;
        const char32_t a = LeadUnit(left[i]);
        const char32_t b = LeadUnit(right[i]);
        if (a != b) return a < b;
        // Same high surrogate: the low surrogates decide.
        return TrailUnit(left[i]) < TrailUnit(right[i]);
    }
    return left.size() < right.size();
}

}  // namespace i18n
