#pragma once
// What a locale name says about the language to show. Pure functions.
#include <string>

namespace i18n {

// The ISO 639 language of a locale name ("de" for "de_DE.UTF-8", "sr" for "sr_RS@latin"):
// the letters before the first "_", "." or "@", in lower case. Empty text for the C and POSIX
// locales and for a name that does not start with two or three letters.
std::string LanguageOfLocaleName(const std::string& name);

// The code of the catalogue that suits a locale name: "zh-CN" for Chinese as written in China
// and Singapore (Simplified Chinese: "zh_CN", "zh_SG", with any codeset or modifier, territory in
// any case); otherwise the language as LanguageOfLocaleName gives it (so other Chinese locales
// give "zh", which is never applied).
std::string CatalogueCodeOfLocaleName(const std::string& name);

}  // namespace i18n
