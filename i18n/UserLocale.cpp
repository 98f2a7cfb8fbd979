/*
 * Derives a language, and from it a catalogue code, from a locale name by plain character checks
 * alone; CatalogueCodeOfLocaleName builds on LanguageOfLocaleName and adds a territory rule for
 * Chinese.
 */
#include "i18n/UserLocale.h"

namespace i18n {

std::string LanguageOfLocaleName(const std::string& name) {
    const std::string language = name.substr(0, name.find_first_of("_.@"));
    // Refuses "C" (one letter) and "POSIX" (five letters) along with any other prefix that is not
    // two or three letters long.
    if (language.size() < 2 || language.size() > 3) return "";
    std::string lower;
    for (const char c : language) {
        if (c >= 'a' && c <= 'z') {
            lower += c;
        } else if (c >= 'A' && c <= 'Z') {
            lower += static_cast<char>(c - 'A' + 'a');
        } else {
            return "";
        }
    }
    return lower;
}

std::string CatalogueCodeOfLocaleName(const std::string& name) {
    std::string language = LanguageOfLocaleName(name);
    // name[2] being "_" means the name starts with exactly "zh". The size check guards the
    // territory read, so "zh_sg.gbk" upper-cases to "SG" and gives "zh-CN", while "zh_TW" gives
    // "zh".
    if (language != "zh" || name.size() < 5 || name[2] != '_') return language;
    const size_t end = name.find_first_of(".@", 3);
    std::string territory = name.substr(3, end == std::string::npos ? std::string::npos : end - 3);
    for (char& c : territory) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    // Both write Simplified Chinese; Taiwan, Hong Kong and Macau write Traditional.
    return territory == "CN" || territory == "SG" ? "zh-CN" : language;
}

}  // namespace i18n
