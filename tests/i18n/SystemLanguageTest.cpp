#include <gtest/gtest.h>

#include <cstdlib>
#include <locale>
#include <map>
#include <optional>
#include <string>

#include "I18nTestPaths.h"
#include "i18n/LanguageManager.h"

namespace {

const char* const kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LOCPATH"};

// Sets the locale variables for one test (LOCPATH pointing at the locales compiled for the
// tests: de_DE, fr_FR and sv_SE) and restores the previous values afterwards.
class UserLocaleEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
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
        std::locale::global(std::locale::classic());
    }

    std::map<std::string, std::optional<std::string>> m_mapSaved;
};

struct LocaleCase {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected;
};

TEST_F(UserLocaleEnvironment, LanguageFollowsTheVariablesInTheCLibrarysOrder) {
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

TEST_F(UserLocaleEnvironment, LanguageThatTheListLacksLeavesTextsEnglish) {
    ::setenv("LANG", "sv_SE.UTF-8", 1);
    CLanguageManager manager;
    ASSERT_TRUE(manager.LoadLanguageList(i18ntest::BuiltProgramFolder()));
    const std::string code = manager.SystemLanguageCode();
    ASSERT_EQ(code, "sv");
    for (const auto& [name, listed] : manager.GetLanguages()) EXPECT_NE(listed, L"sv");

    EXPECT_FALSE(manager.UseCatalogue(code, CLanguageManager::CatalogueRoot(i18ntest::BuiltProgramFolder())));
    EXPECT_EQ(manager.Translate("Install Now"), "Install Now");
}

}  // namespace
