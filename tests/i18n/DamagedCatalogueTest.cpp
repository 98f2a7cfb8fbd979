/*
 * Checks that i18n::CheckMoFile names the right fault in damaged or unusual catalogues, and that
 * CLanguageManager neither applies nor installs what the check refuses. Most damaged cases start
 * from the German catalogue built with the program and change a word or some bytes; others are
 * built from scratch with BuildMo. Apply loads a sound catalogue and then the bytes under test,
 * and reports the translation of kKey; Install puts the bytes beside a scratch program and reports
 * whether they were moved. A third table shows that sound variants (big-endian, minor revision 1,
 * lower-case charset, no hash table) pass every step.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <locale>
#include <string>
#include <vector>

#include "I18nTestPaths.h"
#include "MoFile.h"
#include "i18n/LanguageManager.h"
#include "i18n/MoFileCheck.h"

namespace fs = std::filesystem;
using i18n::MoFault;
using i18ntest::MoWord;
using i18ntest::SetMoWord;

namespace {

// A key of the German catalogue and its translation there.
const std::string kKey = "Retry";
// This must equal the built German translation of kKey, since Apply checks it after loading the
// sound copy.
const std::string kText = "Erneut versuchen";

// The German catalogue as msgfmt compiled it for the build: little-endian, with a hash table.
std::string CompiledCatalogue() {
    // The macro names the built program folder with a trailing separator, so the relative path can
    // follow it directly.
    return testsupport::ReadFile(fs::path(MOVELO_BUILT_PROGRAM_FOLDER) /
                                 "skin_anima/lang/de/LC_MESSAGES/de.mo");
}

size_t KeyEntry(const std::string& mo) {
    // Each table entry is 8 bytes, a length word followed by an offset word, so KeyEntry + 4 is
    // the offset of the key's text. When the key is missing, MoEntryOf returns the count, and the
    // result points just past the table.
    return MoWord(mo, i18ntest::kMoKeyTable) + 8 * i18ntest::MoEntryOf(mo, kKey);
}

size_t ValueEntry(const std::string& mo) {
    return MoWord(mo, i18ntest::kMoValueTable) + 8 * i18ntest::MoEntryOf(mo, kKey);
}

std::string Replaced(std::string mo, const std::string& from, const std::string& to) {
    const size_t at = mo.find(from);
    // Equal sizes keep every later offset in the catalogue valid; an empty result stops the case
    // at ASSERT_FALSE(bytes.empty()).
    if (at == std::string::npos || from.size() != to.size()) return "";  // fails the row's check
    return mo.replace(at, from.size(), to);
}

// Every test starts and ends with the classic locale: no catalogue applied.
class CatalogueCheck : public ::testing::Test {
protected:
    // The global C++ locale is reset before and after each test, so no test starts with another's
    // state.
    void SetUp() override { std::locale::global(std::locale::classic()); }
    void TearDown() override { std::locale::global(std::locale::classic()); }

    // Applies bytes as the catalogue "de" of a tree of their own, after a sound catalogue, and
    // gives the text of kKey then.
    bool Apply(const std::string& bytes, std::string& text) {
        // Loading a sound catalogue first shows that a refused "de" does not leave the earlier
        // translation in effect: the text must fall back to the key itself.
        testsupport::WriteFile(m_root / "good/LC_MESSAGES/good.mo", m_compiled);
        testsupport::WriteFile(m_root / "de/LC_MESSAGES/de.mo", bytes);
        const std::wstring root = i18ntest::Wide(m_root.Path());
        EXPECT_TRUE(m_manager.UseCatalogue("good", root));
        EXPECT_EQ(m_manager.Translate(kKey), kText);
        const bool used = m_manager.UseCatalogue("de", root);
        text = m_manager.Translate(kKey);
        // The wide lookup must give the same text as the narrow one, whichever catalogue is in
        // effect.
        EXPECT_EQ(platform::WideToUtf8(m_manager.TranslateW(platform::Utf8ToWide(kKey))), text);
        return used;
    }

    // Puts bytes beside a program as "movelo_de.mo" and moves the catalogues there; true when
    // the file went into the language folder.
    bool Install(const std::string& bytes) {
        // Removing the tree makes each call start with no installed de.mo, so the outcome belongs
        // to this call's bytes alone.
        fs::remove_all(m_program / "skin_anima");
        testsupport::WriteFile(m_program / "movelo_de.mo", bytes);
        const int placed = m_manager.InstallCatalogueFiles(i18ntest::ProgramFolderIn(m_program), L".mo");
        const fs::path tree = m_program / "skin_anima/lang/de/LC_MESSAGES/de.mo";
        // A count of zero means refused: the bytes must stay beside the program, and no language
        // folder may appear.
        if (placed == 0) {
            EXPECT_EQ(testsupport::ReadFile(m_program / "movelo_de.mo"), bytes);
            EXPECT_FALSE(fs::exists(m_program / "skin_anima/lang/de"));
            return false;
        }
        EXPECT_FALSE(fs::exists(m_program / "movelo_de.mo"));
        EXPECT_EQ(testsupport::ReadFile(tree), bytes);
        return true;
    }

    const std::string m_compiled = CompiledCatalogue();
    testsupport::ScratchDir m_root;
    testsupport::ScratchDir m_program;
    CLanguageManager m_manager;
};

TEST_F(CatalogueCheck, DamagedCatalogueIsRefusedLeftWhereItIsAndTextsStayEnglish) {
    using Damage = std::function<std::string(std::string)>;
    struct Case {
        const char* name;
        Damage damage;
        MoFault fault;
    };
    const std::vector<Case> cases = {
        {"TruncatedHeader", [](std::string mo) { return mo.substr(0, 20); }, MoFault::Size},
        {"LargerThanOneMebibyte", [](std::string mo) { return mo + std::string(1024 * 1024, '\0'); },
         MoFault::Size},
        {"OtherMagicNumber",
         [](std::string mo) {
             // Flipping the lowest bit of the first byte changes the magic number, so neither byte
             // order matches.
             mo[0] ^= 1;
             return mo;
         },
         MoFault::Magic},
        {"MajorRevision1",
         [](std::string mo) {
             SetMoWord(mo, i18ntest::kMoRevision, 0x10000);
             return mo;
         },
         MoFault::Revision},
        {"MinorRevision2",
         [](std::string mo) {
             SetMoWord(mo, i18ntest::kMoRevision, 2);
             return mo;
         },
         MoFault::Revision},
        {"HugeCount",
         [](std::string mo) {
             // At 8 bytes an entry, this count needs tables far larger than any file the check
             // allows.
             SetMoWord(mo, i18ntest::kMoCount, 0xFFFFFFFF);
             return mo;
         },
         MoFault::Table},
        {"KeyTableRunsPastTheEnd",
         [](std::string mo) {
             // Starting 16 bytes before the end leaves room for only two 8-byte entries, while the
             // table needs one per counted entry.
             SetMoWord(mo, i18ntest::kMoKeyTable, static_cast<uint32_t>(mo.size() - 16));
             return mo;
         },
         MoFault::Table},
        {"KeyOffsetOutsideTheFile",
         [](std::string mo) {
             // KeyEntry + 4 is the offset word; 0x7FFFFF00 lies far past the end of the file.
             SetMoWord(mo, KeyEntry(mo) + 4, 0x7FFFFF00);
             return mo;
         },
         MoFault::String},
        {"TranslationLengthRunsPastTheEnd",
         [](std::string mo) {
             // Because the text's offset is above zero, a length equal to the file size makes
             // offset + length exceed the file.
             SetMoWord(mo, ValueEntry(mo), static_cast<uint32_t>(mo.size()));
             return mo;
         },
         MoFault::String},
        {"TranslationEndWrapsAroundToTheStart",
         [](std::string mo) {
             // The length becomes 2^32 minus the offset, so the end wraps to 0 in 32-bit
             // arithmetic. For example, offset 0x1000 gives length 0xFFFFF000, and a 32-bit sum of
             // 0 would pass a bound check.
             SetMoWord(mo, ValueEntry(mo), 0u - MoWord(mo, ValueEntry(mo) + 4));
             return mo;
         },
         MoFault::String},
        {"KeyWithoutZeroByte",
         [](std::string mo) {
             // Offset + length is the byte after the key, which must be its zero terminator; it
             // becomes 'X'.
             mo.at(MoWord(mo, KeyEntry(mo) + 4) + MoWord(mo, KeyEntry(mo))) = 'X';
             return mo;
         },
         MoFault::String},
        {"StringsCutOff", [](std::string mo) { return mo.substr(0, mo.size() - 64); }, MoFault::String},
        {"HashSize2",
         [](std::string mo) {
             SetMoWord(mo, i18ntest::kMoHashSize, 2);
             return mo;
         },
         MoFault::Hash},
        {"HashSize1",
         [](std::string mo) {
             SetMoWord(mo, i18ntest::kMoHashSize, 1);
             return mo;
         },
         MoFault::Hash},
        {"HashEntriesOutOfRange",
         [](std::string mo) {
             // Non-zero hash slots hold an entry index plus one, and zero slots are left alone, so
             // count + 1 points one past the last entry.
             const uint32_t beyond = MoWord(mo, i18ntest::kMoCount) + 1;
             for (uint32_t i = 0; i < MoWord(mo, i18ntest::kMoHashSize); ++i) {
                 const size_t slot = MoWord(mo, i18ntest::kMoHashOffset) + 4 * i;
                 if (MoWord(mo, slot) != 0) SetMoWord(mo, slot, beyond);
             }
             return mo;
         },
         MoFault::Hash},
        {"HashTableRunsPastTheEnd",
         [](std::string mo) {
             // Placing the table 8 bytes before the end leaves room for only two of its slot
             // words.
             SetMoWord(mo, i18ntest::kMoHashOffset, static_cast<uint32_t>(mo.size() - 8));
             return mo;
         },
         MoFault::Hash},
        {"FirstEntryIsNotTheHeader",
         [](std::string mo) {
             // Copying kKey's length and offset into the first key entry means the first key is no
             // longer the empty header key.
             const size_t first = MoWord(mo, i18ntest::kMoKeyTable);
             SetMoWord(mo, first, MoWord(mo, KeyEntry(mo)));
             SetMoWord(mo, first + 4, MoWord(mo, KeyEntry(mo) + 4));
             return mo;
         },
         MoFault::Header},
        {"CharsetOtherThanUtf8",
         [](std::string mo) { return Replaced(mo, "charset=UTF-8", "charset=CP850"); }, MoFault::Charset},
        {"DeeplyNestedPluralExpression",
         [](std::string) {
             const std::string nested = std::string(100000, '(') + "n" + std::string(100000, ')');
             // This case ignores its input and builds a catalogue whose only fault is the nested
             // plural expression.
             return i18ntest::BuildMo(
                 "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2; plural=" + nested +
                     ";\n",
                 {{kKey, "Nochmal"}});
         },
         MoFault::Plural},
        {"TranslationThatIsNotUtf8",
         [](std::string mo) { return Replaced(mo, kText, "Erneut versuch\xFF\xFE"); }, MoFault::Text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.damage(m_compiled);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(i18n::CheckMoFile(bytes), c.fault);
        std::string text;
        EXPECT_FALSE(Apply(bytes, text));
        // The text is the key itself: a refused catalogue leaves no translation, not even that of
        // the sound catalogue loaded before it.
        EXPECT_EQ(text, kKey);
        EXPECT_FALSE(Install(bytes));
    }
}

TEST_F(CatalogueCheck, CharsetIsUtf8InAnySpellingAndEveryTextIsWellFormedUtf8) {
    struct Case {
        const char* name;
        std::string charset;
        std::string text;
        MoFault fault;
    };
    const std::vector<Case> cases = {
        {"Utf8WithoutDash", "utf8", "Nochmal", MoFault::None},
        {"FourByteCharacter", "UTF-8", "\xF0\x9F\x98\x80", MoFault::None},
        {"PluralFormsSeparatedByZero", "UTF-8", std::string("Nochmal\0Nochmals", 16), MoFault::None},
        {"Utf16", "UTF-16", "Nochmal", MoFault::Charset},
        {"LongerName", "UTF-8X", "Nochmal", MoFault::Charset},
        {"EmptyName", "", "Nochmal", MoFault::Charset},
        {"OverlongSlash", "UTF-8", "\xC0\xAF", MoFault::Text},
        {"Surrogate", "UTF-8", "\xED\xA0\x80", MoFault::Text},
        {"BeyondU10FFFF", "UTF-8", "\xF4\x90\x80\x80", MoFault::Text},
        {"SequenceCutAtTheEnd", "UTF-8", "Nochmal\xE2\x82", MoFault::Text},
        {"ContinuationWithoutLead", "UTF-8", "\x80Nochmal", MoFault::Text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes =
            i18ntest::BuildMo("Content-Type: text/plain; charset=" + c.charset + "\n", {{kKey, c.text}});
        EXPECT_EQ(i18n::CheckMoFile(bytes), c.fault);
        // What the check lets through, the catalogue library takes as well.
        std::string text;
        // Apply succeeds exactly when the check passes, so the two never disagree on these inputs.
        EXPECT_EQ(Apply(bytes, text), c.fault == MoFault::None);
        if (c.fault != MoFault::None) {
            EXPECT_EQ(text, kKey);
        }
    }
}

TEST_F(CatalogueCheck, SoundCatalogueIsMovedAndLoaded) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string minorRevision1 = m_compiled;
    // Minor revision 1 is accepted, unlike minor 2 and major 1 in the damaged table.
    SetMoWord(minorRevision1, i18ntest::kMoRevision, 1);
    const std::vector<Case> cases = {
        {"AsCompiled", m_compiled},
        {"BigEndian", i18ntest::ToBigEndianMo(m_compiled)},
        {"MinorRevision1", minorRevision1},
        {"CharsetInLowerCase", Replaced(m_compiled, "charset=UTF-8", "charset=utf-8")},
        {"WithoutHashTable", i18ntest::BuildMo(i18ntest::kUtf8Header, {{kKey, kText}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        EXPECT_EQ(i18n::CheckMoFile(c.bytes), MoFault::None);
        std::string text;
        EXPECT_TRUE(Apply(c.bytes, text));
        EXPECT_EQ(text, kText);
        EXPECT_TRUE(Install(c.bytes));
    }
}

}  // namespace
