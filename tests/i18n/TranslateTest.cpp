/*
 * Tests translation through catalogues: UseCatalogue(code, root) applies the .mo file at
 * root/code/LC_MESSAGES/code.mo. Translate and TranslateW then return the text for a key, or the
 * key itself when no catalogue is applied or the key is absent. The Translation fixture gives each
 * test a fresh manager, a scratch folder for catalogues built with BuildMo, and the classic global
 * locale at both ends. The cases cover the shipped catalogues and which codes and files are
 * refused, including what text stays in force afterwards. They also check the catalogue template
 * against the program's own keys and translation from several threads through the shared
 * Instance().
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <locale>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "I18nTestPaths.h"
#include "MoFile.h"
#include "i18n/LanguageManager.h"

namespace fs = std::filesystem;
using i18ntest::BuildMo;
using i18ntest::MoEntries;

namespace {

std::wstring ShippedRoot() {
    return CLanguageManager::CatalogueRoot(i18ntest::BuiltProgramFolder());
}

// Every test starts and ends with the classic locale: no catalogue applied.
class Translation : public ::testing::Test {
protected:
    void SetUp() override { std::locale::global(std::locale::classic()); }
    void TearDown() override { std::locale::global(std::locale::classic()); }

    // Writes a catalogue for code under the scratch root and returns that root.
    std::wstring WriteCatalogue(const std::string& code, const std::string& bytes) {
        // The layout matches the shipped one. Every code shares the one scratch root, so a test
        // can write several catalogues and apply each of them against the same returned root.
        testsupport::WriteFile(m_dir / code / "LC_MESSAGES" / (code + ".mo"), bytes);
        return i18ntest::Wide(m_dir.Path());
    }

    testsupport::ScratchDir m_dir;
    CLanguageManager m_manager;
};

// With no catalogue applied, every key comes back unchanged, and the empty key gives empty text in
// both the narrow and the wide form.
TEST_F(Translation, WithoutCatalogueKeysComeBackAndEmptyKeyGivesEmptyText) {
    EXPECT_EQ(m_manager.Translate("Install Now"), "Install Now");
    EXPECT_EQ(m_manager.TranslateW(L"Yes"), L"Yes");
    EXPECT_EQ(m_manager.Translate(""), "");
    EXPECT_EQ(m_manager.TranslateW(L""), L"");
}

TEST_F(Translation, ShippedCataloguesTranslateKeys) {
    struct Case {
        const char* code;
        std::wstring key;
        std::wstring text;
    };
    // Nothing resets the manager between rows, so each applied catalogue replaces the previous
    // one. The rows also show that a trailing space survives translation, that an unknown key
    // comes back unchanged, and that an empty key gives empty text even with a catalogue applied.
    const std::vector<Case> cases = {
        {"de", L"Install Now", L"Jetzt installieren"},
        {"fr", L"Language", L"Langue"},
        {"es", L"Yes", L"S\u00ED"},
        {"pt", L"Later On", L"Mais tarde"},
        {"it", L"Close", L"Chiudi"},
        {"ru", L"Retry", L"\u041F\u043E\u0432\u0442\u043E\u0440\u0438\u0442\u044C"},
        {"ja", L"Language", L"\u8A00\u8A9E"},
        {"zh-CN", L"Install Now", L"\u7ACB\u5373\u5B89\u88C5"},
        {"de", L"to Video and ", L"als Video und "},
        {"de", L"Not a message key", L"Not a message key"},
        {"de", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(m_manager.UseCatalogue(c.code, ShippedRoot()));
        EXPECT_EQ(m_manager.TranslateW(c.key), c.text);
        // The narrow form takes and returns UTF-8, so it must agree with the wide result once
        // converted.
        EXPECT_EQ(m_manager.Translate(platform::WideToUtf8(c.key)), platform::WideToUtf8(c.text));
    }
}

TEST_F(Translation, LanguageChangesWithEachCatalogueAndNotForRefusedCodes) {
    const std::wstring root = ShippedRoot();
    ASSERT_TRUE(m_manager.UseCatalogue("de", root));
    EXPECT_EQ(m_manager.Translate("Retry"), "Erneut versuchen");

    // "zh" is never applied, even when a catalogue of that name exists; nor is an empty code.
    const std::wstring scratch = WriteCatalogue("zh", BuildMo(i18ntest::kUtf8Header, {{"Retry", "zh"}}));
    // The refused code fails even though a catalogue exists under its name, and the catalogue
    // applied before it, German here, stays in force.
    EXPECT_FALSE(m_manager.UseCatalogue("zh", scratch));
    EXPECT_FALSE(m_manager.UseCatalogue("", root));
    // A code with path components is refused rather than resolved to another folder.
    EXPECT_FALSE(m_manager.UseCatalogue("../de", root));
    EXPECT_EQ(m_manager.Translate("Retry"), "Erneut versuchen");

    ASSERT_TRUE(m_manager.UseCatalogue("fr", root));
    EXPECT_EQ(m_manager.Translate("Retry"), "R\u00E9essayer");

    // English ships no catalogue: its keys are its texts.
    EXPECT_FALSE(m_manager.UseCatalogue("en", root));
    // Unlike the refused codes above, en returns false yet drops the applied catalogue, which
    // leaves English.
    EXPECT_EQ(m_manager.Translate("Retry"), "Retry");
}

TEST_F(Translation, CatalogueIsLookedUpOnlyUnderItsOwnCode) {
    // A catalogue named after the language alone does not serve a code with a region.
    const std::wstring root = WriteCatalogue("pt", BuildMo(i18ntest::kUtf8Header, {{"Yes", "Sim"}}));
    // There is no fallback from pt-BR to pt: the folder must carry the exact code.
    EXPECT_FALSE(m_manager.UseCatalogue("pt-BR", root));
    EXPECT_EQ(m_manager.Translate("Yes"), "Yes");
    EXPECT_TRUE(m_manager.UseCatalogue("pt", root));
    EXPECT_EQ(m_manager.Translate("Yes"), "Sim");
}

TEST_F(Translation, RejectedCatalogueLeavesEveryTextEnglish) {
    const std::string good = BuildMo(i18ntest::kUtf8Header, {{"Yes", "Ja"}});
    std::string badMagic = good;
    // Overwriting the first byte breaks the magic number at the start of the .mo file.
    badMagic[0] = 'X';
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"WrongMagicNumber", badMagic},
        {"NoCharset", BuildMo("Plural-Forms: nplurals=2; plural=(n != 1);\n", {{"Yes", "Ja"}})},
        {"UnsupportedCharset",
         BuildMo("Content-Type: text/plain; charset=NO-SUCH-CHARSET\n", {{"Yes", "Ja"}})},
        {"Truncated", good.substr(0, good.size() / 2)},
        {"HeaderOnly", good.substr(0, 20)},
        {"TextThatIsNotUtf8", BuildMo(i18ntest::kUtf8Header, {{"Yes", "J\xFF"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round first applies a good catalogue. The checks below then show that a rejected
        // file leaves English in force, not the previous language, which is unlike the refused
        // codes in the earlier test.
        const std::wstring root = WriteCatalogue("good", good);
        ASSERT_TRUE(m_manager.UseCatalogue("good", root));
        ASSERT_EQ(m_manager.Translate("Yes"), "Ja");

        // The bad file goes under the same root as the good one, so only its contents differ.
        WriteCatalogue("bad", c.bytes);
        EXPECT_FALSE(m_manager.UseCatalogue("bad", root));
        EXPECT_EQ(m_manager.Translate("Yes"), "Yes");
        EXPECT_EQ(m_manager.TranslateW(L"Yes"), L"Yes");
    }
}

TEST_F(Translation, CatalogueOfAnotherCharsetIsRefused) {
    // Every catalogue is UTF-8; one in another charset is not converted but refused.
    const std::wstring root =
        WriteCatalogue("latin", BuildMo("Content-Type: text/plain; charset=ISO-8859-1\n", {{"Size",
                                                                                            "Gr\xF6\xDF"
                                                                                            "e"}}));
    // The refusal applies even though the text is valid in its declared charset: it is not
    // converted to UTF-8.
    EXPECT_FALSE(m_manager.UseCatalogue("latin", root));
    EXPECT_EQ(m_manager.Translate("Size"), "Size");
    EXPECT_EQ(m_manager.TranslateW(L"Size"), L"Size");
}

// Collects the codes of the listed languages except en, which ships no catalogue. The load result
// is ignored, but the count check in the test catches an empty list.
std::vector<std::string> ShippedCodes() {
    CLanguageManager manager;
    manager.LoadLanguageList(i18ntest::BuiltProgramFolder());
    std::vector<std::string> codes;
    for (const auto& [name, code] : manager.GetLanguages()) {
        if (code != L"en") codes.push_back(platform::WideToUtf8(code));
    }
    return codes;
}

// The keys of the catalogue template, in file order.
std::vector<std::string> TemplateKeys() {
    std::ifstream in(MOVELO_CATALOGUE_TEMPLATE);
    std::vector<std::string> listed;
    for (std::string line; std::getline(in, line);) {
        // Skips every line that does not start a msgid, and also the empty msgid of the header.
        if (line.rfind("msgid \"", 0) != 0 || line == "msgid \"\"") continue;
        std::string key;
        // Reads from after the seven characters of the msgid keyword, space and opening quote up
        // to, but not including, the closing quote. A backslash is dropped and the next character
        // kept, so msgid "a\"b" gives a"b.
        for (size_t i = 7; i + 1 < line.size(); ++i) {
            if (line[i] == '\\') ++i;
            key += line[i];
        }
        listed.push_back(key);
    }
    return listed;
}

TEST(ShippedCatalogues, EveryListedLanguageTranslatesEveryKey) {
    const std::vector<std::string> keys = TemplateKeys();
    // The template holds the program's fixed keys plus texts added since, so it must list more
    // keys than MessageKeys.
    ASSERT_GT(keys.size(), CLanguageManager::MessageKeys().size());
    const std::vector<std::string> codes = ShippedCodes();
    // Eight catalogues are expected besides English.
    ASSERT_EQ(codes.size(), 8u);
    for (const std::string& code : codes) {
        SCOPED_TRACE(code);
        const fs::path file =
            fs::path(MOVELO_BUILT_PROGRAM_FOLDER) / "skin_anima/lang" / code / "LC_MESSAGES" / (code + ".mo");
        const auto catalogue = i18ntest::ReadMo(testsupport::ReadFile(file));
        for (const std::string& key : keys) {
            const auto found = catalogue.find(key);
            ASSERT_NE(found, catalogue.end()) << key;
            EXPECT_FALSE(found->second.empty()) << key;
            // A key that ends with a space is followed by more text on screen.
            EXPECT_EQ(key.back() == ' ', found->second.back() == ' ') << key;
        }
    }
    // No catalogue is shipped for a language the list does not offer.
    std::set<std::string> folders;
    for (const auto& entry :
         fs::directory_iterator(fs::path(MOVELO_BUILT_PROGRAM_FOLDER) / "skin_anima/lang")) {
        folders.insert(entry.path().filename().string());
    }
    // Each folder under lang must be a listed code, and each listed code must have a folder.
    EXPECT_EQ(folders, std::set<std::string>(codes.begin(), codes.end()));
}

// The program's fixed keys come first, in their order; the keys of texts added since follow.
TEST(ShippedCatalogues, TemplateStartsWithTheProgramsKeysAndHoldsEachKeyOnce) {
    std::vector<std::string> keys = CLanguageManager::MessageKeys();
    keys.push_back(CLanguageManager::kSelectPathKey);
    // MessageKeys plus the select-path key make 49, and the template must begin with exactly
    // these, in this order.
    EXPECT_EQ(keys.size(), 49u);

    const std::vector<std::string> listed = TemplateKeys();
    ASSERT_GE(listed.size(), keys.size());
    EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + keys.size()), keys);
    // A set drops duplicates, so equal sizes mean every key appears once.
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size())
        << "a key listed twice";
}

TEST_F(Translation, WorkerThreadsTranslateWithTheCatalogueAppliedLast) {
    // The catalogue is applied on the UI thread before the workers start, as in the installer;
    // then several threads translate at once.
    ASSERT_TRUE(m_manager.UseCatalogue("ja", ShippedRoot()));
    std::vector<std::wstring> keys;
    std::vector<std::wstring> expected;
    // The expected texts are taken once on this thread, and the workers compare against them.
    for (const std::string& key : CLanguageManager::MessageKeys()) {
        keys.push_back(platform::Utf8ToWide(key));
        expected.push_back(m_manager.TranslateW(keys.back()));
    }
    // Index 6 must give the Japanese text of Language seen in the shipped cases. This proves the
    // catalogue is in force, so the comparisons below are not simply key against key.
    ASSERT_EQ(expected[6], L"\u8A00\u8A9E");

    // The counter is atomic because three threads may increment it at once.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 100; ++round) {
                for (size_t i = 0; i < keys.size(); ++i) {
                    // The workers call Instance(), not m_manager, so the test expects the
                    // catalogue applied through m_manager to be in force there as well.
                    if (CLanguageManager::Instance()->TranslateW(keys[i]) != expected[i]) ++wrong;
                }
            }
        });
    }
    // Joining before the check also keeps the by-reference captures alive for as long as any
    // worker runs.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(LanguageManagerInstance, IsMadeOnceForAllThreads) {
    std::vector<CLanguageManager*> seen(6, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = CLanguageManager::Instance(); });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_NE(seen[0], nullptr);
    // Six threads call Instance() at once, and each must get the same non-null object.
    for (CLanguageManager* instance : seen) EXPECT_EQ(instance, seen[0]);
}

}  // namespace
