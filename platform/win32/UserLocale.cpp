/*
 * Builds a name such as "en_US" for the user's default locale from its ISO language and country
 * codes, and leaves out the country when it has none.
 */
#include "platform/UserLocale.h"

#include <windows.h>

namespace platform {
namespace {

std::string LocaleField(LCID locale, LCTYPE field) {
    wchar_t text[16] = {};
    // n includes the terminator, so the loop skips it; a failed call gives 0 and an empty result.
    const int n = ::GetLocaleInfoW(locale, field, text, 16);
    std::string ascii;
    // ISO codes are plain ASCII letters; anything else is not a code.
    for (int i = 0; i + 1 < n; ++i) {
        if (text[i] > 0x7F) return "";
        ascii += static_cast<char>(text[i]);
    }
    return ascii;
}

}  // namespace

std::string UserMessageLocaleName() {
    const LCID locale = ::GetUserDefaultLCID();
    const std::string language = LocaleField(locale, LOCALE_SISO639LANGNAME);
    if (language.empty()) return "";
    const std::string country = LocaleField(locale, LOCALE_SISO3166CTRYNAME);
    return country.empty() ? language : language + "_" + country;
}

}  // namespace platform
