/*
 * Checks how the language manager derives a catalogue code from the user's locale variables, and
 * how i18n::CatalogueCodeOfLocaleName maps a single locale name to a code. The
 * UserLocaleEnvironment fixture clears LC_ALL, LC_MESSAGES, LANG and LOCPATH before each test and
 * restores them afterwards, so each test sets only what it needs. The tests set variables and then
 * call SystemLanguageCode. Some also load the language list, apply the resulting code with
 * UseCatalogue and compare a translated text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <locale>
#include <map>
#include <optional>
#include <string>

#include "I18nTestPaths.h"
#include "i18n/LanguageManager.h"
#include "i18n/UserLocale.h"

namespace {

// The cases set LC_ALL, LC_MESSAGES and LANG. LOCPATH is saved too because SetUp overwrites it.
const char* const kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LOCPATH"};

// Sets the locale variables for one test (LOCPATH pointing at the locales compiled for the
// tests: de_DE, fr_FR, sv_SE, zh_CN and zh_TW in UTF-8, zh_SG in GB2312) and restores the previous
// values afterwards.
class UserLocaleEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // An unset variable is stored as nullopt rather than an empty string, so TearDown
            // unsets it again instead of leaving it set to empty.
            m_mapSaved[name] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
        ::setenv("LOCPATH", MOVELO_TEST_LOCALES, 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : m_mapSaved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        // A test may change the global locale, so resetting it here makes the next test start from
        // the classic locale.
        std::locale::global(std::locale::classic());
    }

    std::map<std::string, std::optional<std::string>> m_mapSaved;
};

// A null field means the variable is unset; an empty string means it is set but empty.
struct LocaleCase {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected;
};

TEST_F(UserLocaleEnvironment, LanguageFollowsTheVariablesInTheCLibrarysOrder) {
    // The order of precedence is LC_ALL, then LC_MESSAGES, then LANG: with all three set to sv, fr
    // and de, the code is sv. A set but unusable LC_ALL gives an empty code rather than falling
    // through to LANG.
    const LocaleCase cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de"},
        {nullptr, nullptr, "de_DE.utf8", "de"},
        {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "fr"},
        {"sv_SE.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", "sv"},
        {"", "", "fr_FR.UTF-8", "fr"},      // empty variables are skipped
        {nullptr, "C", "de_DE.UTF-8", ""},  // the C locale has no language
        {nullptr, nullptr, "POSIX", ""},
        {nullptr, nullptr, nullptr, ""},              // nothing set: the C locale
        {nullptr, nullptr, "xx_XX.UTF-8", ""},        // not installed: refused as setlocale would
        {"xx_XX.UTF-8", nullptr, "de_DE.UTF-8", ""},  // an unusable LC_ALL is not skipped
    };
    CLanguageManager manager;
    // One manager serves every case, and the variables persist between iterations, so the inner
    // loop must set or unset all three each time.
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") + " " +
                     (c.lang ? c.lang : "-"));
        const std::pair<const char*, const char*> values[] = {
            {"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}};
        for (const auto& [name, value] : values) {
            if (value) {
                ::setenv(name, value, 1);
            } else {
                ::unsetenv(name);
            }
        }
        EXPECT_EQ(manager.SystemLanguageCode(), c.expected);
    }
}

TEST_F(UserLocaleEnvironment, ChineseOfChinaAndSingaporeOpensSimplifiedChineseAndNoOtherChinese) {
    struct Case {
        const char* lang;
        const char* code;
        const wchar_t* installNow;  // the text of "Install Now" once the code is applied
    };
    const wchar_t* const simplified = L"\u7ACB\u5373\u5B89\u88C5";
    const Case cases[] = {
        {"zh_CN.UTF-8", "zh-CN", simplified},        {"zh_CN.utf8", "zh-CN", simplified},
        {"zh_CN.UTF-8@pinyin", "zh-CN", simplified},  // a modifier the system lacks falls back
        {"zh_SG.GB2312", "zh-CN", simplified},       {"zh_SG.gb2312", "zh-CN", simplified},
        {"zh_TW.UTF-8", "zh", L"Install Now"},  // Traditional: "zh" is refused, texts stay English
    };
    CLanguageManager manager;
    ASSERT_TRUE(manager.LoadLanguageList(i18ntest::BuiltProgramFolder()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        ::setenv("LANG", c.lang, 1);
        const std::string code = manager.SystemLanguageCode();
        EXPECT_EQ(code, c.code);
        // Applying en first drops the catalogue of the previous case, so a refused code such as zh
        // leaves English texts instead of the simplified text from the row before.
        manager.UseCatalogue("en", CLanguageManager::CatalogueRoot(i18ntest::BuiltProgramFolder()));
        manager.UseCatalogue(code, CLanguageManager::CatalogueRoot(i18ntest::BuiltProgramFolder()));
        EXPECT_EQ(manager.TranslateW(L"Install Now"), c.installNow);
    }
    // LC_MESSAGES decides over LANG, as for any language.
    ::setenv("LANG", "de_DE.UTF-8", 1);
    ::setenv("LC_MESSAGES", "zh_SG.GB2312", 1);
    // With LANG alone the code would be de. LC_MESSAGES overrides it, and zh_SG maps to zh-CN here
    // just as it does from LANG.
    EXPECT_EQ(manager.SystemLanguageCode(), "zh-CN");
}

TEST(LocaleNames, OnlyChinaAndSingaporeNameTheSimplifiedChineseCatalogue) {
    // Only the territory CN or SG, in either letter case, gives zh-CN; the codeset and modifier
    // are ignored. Any other territory, no territory, or one that merely starts with CN (zh_CNX)
    // gives zh. Outside Chinese only the language part counts, so en_CN gives en and C gives an
    // empty code.
    const std::pair<const char*, const char*> cases[] = {
        {"zh_CN", "zh-CN"},
        {"zh_SG.GBK", "zh-CN"},
        {"zh_cn.utf8", "zh-CN"},
        {"zh_CN@stroke", "zh-CN"},
        {"zh_TW.Big5", "zh"},
        {"zh_HK.UTF-8", "zh"},
        {"zh", "zh"},
        {"zh.UTF-8", "zh"},
        {"zh_CNX.UTF-8", "zh"},
        {"zh_", "zh"},
        {"de_DE.UTF-8", "de"},
        {"C", ""},
        {"en_CN.UTF-8", "en"},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(i18n::CatalogueCodeOfLocaleName(name), code) << name;
}

TEST_F(UserLocaleEnvironment, LanguageThatTheListLacksLeavesTextsEnglish) {
    ::setenv("LANG", "sv_SE.UTF-8", 1);
    CLanguageManager manager;
    ASSERT_TRUE(manager.LoadLanguageList(i18ntest::BuiltProgramFolder()));
    const std::string code = manager.SystemLanguageCode();
    ASSERT_EQ(code, "sv");
    // The code comes from the locale alone, not from the list: sv is returned although no listed
    // language has it.
    for (const auto& [name, listed] : manager.GetLanguages()) EXPECT_NE(listed, L"sv");

    // Because the list lacks sv, no catalogue is applied and texts stay English.
    EXPECT_FALSE(manager.UseCatalogue(code, CLanguageManager::CatalogueRoot(i18ntest::BuiltProgramFolder())));
    EXPECT_EQ(manager.Translate("Install Now"), "Install Now");
}

}  // namespace
