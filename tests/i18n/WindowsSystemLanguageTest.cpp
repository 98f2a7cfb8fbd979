// The language of a Windows user: the user default locale picks the catalogue, which is found
// beside the program and applied. CTest runs this program once per locale, with the Unix locale
// variables set, from which Wine takes the user default locale; MOVELO_EXPECT_LOCALE names the
// locale expected ("de_DE" or "zh_CN").
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "I18nTestPaths.h"
#include "i18n/LanguageManager.h"
#include "platform/UserLocale.h"

TEST(WindowsUserLanguage, TheUserDefaultLocalePicksAndAppliesItsCatalogue) {
    const char* expected = std::getenv("MOVELO_EXPECT_LOCALE");
    ASSERT_NE(expected, nullptr) << "run through CTest, which sets the locale";
    struct Case {
        const char* locale;
        const char* code;
        const wchar_t* installNow;
    };
    const Case cases[] = {
        {"de_DE", "de", L"Jetzt installieren"},
        {"zh_CN", "zh-CN", L"\u7ACB\u5373\u5B89\u88C5"},
    };
    const Case* wanted = nullptr;
    for (const Case& c : cases)
        if (std::string(c.locale) == expected) wanted = &c;
    ASSERT_NE(wanted, nullptr) << expected;

    EXPECT_EQ(platform::UserMessageLocaleName(), wanted->locale);
    CLanguageManager manager;
    ASSERT_TRUE(manager.LoadLanguageList(i18ntest::BuiltProgramFolder()));
    const std::string code = manager.SystemLanguageCode();
    EXPECT_EQ(code, wanted->code);
    ASSERT_TRUE(manager.UseCatalogue(code, CLanguageManager::CatalogueRoot(i18ntest::BuiltProgramFolder())));
    EXPECT_EQ(manager.TranslateW(L"Install Now"), wanted->installNow);
}
