/*
 * Tests how CLanguageManager::LoadLanguageList reads skin_anima/Language.ini under a program
 * folder into a table of names and codes. A parameterized table gives the file's bytes, the
 * expected result of the load, and the entries expected afterwards; the rules it covers are line
 * endings, the header line, empty lines, extra '=' signs, repeated names, zero bytes and UTF-8.
 * Other tests cover the 1023-byte read limit, a missing file and repeated loads into one table,
 * the order of GetLanguages, and the list that ships with the program.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "I18nTestPaths.h"
#include "i18n/LanguageManager.h"

using i18ntest::ProgramFolderIn;
using Entries = std::map<std::wstring, std::wstring>;

namespace {

// Copying into a std::map makes the comparison ignore the table's own order, which is tested
// separately.
Entries AsMap(const i18n::LanguageTable& table) {
    return Entries(table.begin(), table.end());
}

void WriteLanguageList(const testsupport::ScratchDir& dir, const std::string& bytes) {
    testsupport::WriteFile(dir / "skin_anima/Language.ini", bytes);
}

// A list of three-letter codes "Name000=c000\r\n" (14 bytes a line) after a 10-byte header,
// padded by the name of the first entry so that the file holds exactly size bytes.
std::string ListOfSize(size_t size) {
    std::string text = "Language\r\n";
    // A line is added only while all 14 of its bytes fit. For size 1023: 10 + 72 × 14 = 1018, so
    // there are 72 lines and 5 bytes of padding.
    for (int i = 0; text.size() + 14 <= size; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "Name%03d=c%03d\r\n", i, i);
        text += line;
    }
    // Offset 10 is the start of "Name000", so the padding goes into the first name and the line
    // ends stay where the tests expect them.
    text.insert(10, std::string(size - text.size(), 'x'));  // lengthens the first name
    return text;
}

struct ListCase {
    const char* name;
    std::string bytes;
    bool read;
    Entries expected;
};

// Lets failure messages show the case's name instead of its bytes.
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class LanguageListFile : public ::testing::TestWithParam<ListCase> {};

TEST_P(LanguageListFile, GivesTheEntriesOfItsLines) {
    testsupport::ScratchDir dir;
    WriteLanguageList(dir, GetParam().bytes);
    CLanguageManager manager;
    EXPECT_EQ(manager.LoadLanguageList(ProgramFolderIn(dir)), GetParam().read);
    EXPECT_EQ(AsMap(manager.GetLanguages()), GetParam().expected);
}

// In these cases, only CRLF ends a line. The first line is always skipped as the header. An empty
// line or a zero byte ends the list, and a second '=' ends the code. The first code given for a
// name wins, and a line with no name, no '=' or non-UTF-8 bytes is skipped. A file with no CRLF at
// all is not read.
INSTANTIATE_TEST_SUITE_P(
    Rules, LanguageListFile,
    ::testing::Values(
        ListCase{"LastEntryWithoutCrLfIsMissing",
                 "Language\r\nEnglish=en\r\nDeutsch=de",
                 true,
                 {{L"English", L"en"}}},
        ListCase{"EmptyLineEndsTheList",
                 "Language\r\nEnglish=en\r\n\r\nDeutsch=de\r\n",
                 true,
                 {{L"English", L"en"}}},
        ListCase{"SecondEqualsEndsTheCode",
                 "Language\r\nEnglish=en=us\r\nCut==x\r\n",
                 true,
                 {{L"English", L"en"}, {L"Cut", L""}}},
        ListCase{"LineEndingAfterEqualsGivesEmptyCode", "Language\r\nNone=\r\n", true, {{L"None", L""}}},
        ListCase{"RepeatedNameKeepsTheFirstCode",
                 "Language\r\nEnglish=en\r\nEnglish=us\r\n",
                 true,
                 {{L"English", L"en"}}},
        ListCase{"LinesWithoutNameOrEqualsAreSkipped",
                 "Language\r\nno equals\r\n=xx\r\nItaliano=it\r\n",
                 true,
                 {{L"Italiano", L"it"}}},
        ListCase{"LoneLfDoesNotEndALine",
                 "Language\r\nEnglish=en\nDeutsch=de\r\n",
                 true,
                 {{L"English", L"en\nDeutsch"}}},
        ListCase{"HeaderIsNeverAnEntry", "English=en\r\nDeutsch=de\r\n", true, {{L"Deutsch", L"de"}}},
        ListCase{"ZeroByteEndsTheText",
                 std::string("Language\r\nEnglish=en\r\n\0Deutsch=de\r\n", 35),
                 true,
                 {{L"English", L"en"}}},
        ListCase{"FieldsAreUtf8",
                 "Language\r\n\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E=ja\r\n",
                 true,
                 {{L"\u65E5\u672C\u8A9E", L"ja"}}},
        ListCase{"EntryWhoseFieldIsNotUtf8IsSkipped",
                 "Language\r\nBad\xFF=xx\r\nCode=\xC3\r\nItaliano=it\r\n",
                 true,
                 {{L"Italiano", L"it"}}},
        ListCase{"NoCrLfAtAll", "Language", false, {}}, ListCase{"EmptyFile", "", false, {}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(LanguageList, ReadsOnlyTheFirst1023Bytes) {
    struct SizeCase {
        size_t size;
        size_t entries;
    };
    // 1023 bytes: the line that ends on the last byte is read. 1024 bytes: the last line's LF is
    // byte 1024 and is cut off, so that line is lost. 1500 bytes: every line past byte 1023 is lost.
    const std::vector<SizeCase> cases = {{1023, 72}, {1024, 71}, {1500, 71}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.size);
        testsupport::ScratchDir dir;
        const std::string text = ListOfSize(c.size);
        // This guards the helper itself: a wrong size would make the entry counts meaningless.
        ASSERT_EQ(text.size(), c.size);
        WriteLanguageList(dir, text);
        CLanguageManager manager;
        EXPECT_TRUE(manager.LoadLanguageList(ProgramFolderIn(dir)));
        EXPECT_EQ(manager.GetLanguages().size(), c.entries);
    }
}

TEST(LanguageList, MissingFileLeavesTheTableAndLaterFilesAddToIt) {
    testsupport::ScratchDir first;
    testsupport::ScratchDir second;
    CLanguageManager manager;
    // A missing file makes the load fail and leaves the table empty.
    EXPECT_FALSE(manager.LoadLanguageList(ProgramFolderIn(first)));
    EXPECT_TRUE(manager.GetLanguages().empty());

    WriteLanguageList(first, "Language\r\nEnglish=en\r\n");
    WriteLanguageList(second, "Language\r\nEnglish=us\r\nDeutsch=de\r\n");
    EXPECT_TRUE(manager.LoadLanguageList(ProgramFolderIn(first)));
    EXPECT_TRUE(manager.LoadLanguageList(ProgramFolderIn(second)));
    // The second file adds Deutsch but does not overwrite English: a name's first code is kept
    // across loads as well as within one file.
    EXPECT_EQ(AsMap(manager.GetLanguages()), (Entries{{L"English", L"en"}, {L"Deutsch", L"de"}}));
}

TEST(LanguageList, OrdersNamesByTheirUtf16CodeUnits) {
    // U+1F600 is D83D DE00 in UTF-16, so it sorts before U+FF21 although its code point is larger.
    testsupport::ScratchDir dir;
    WriteLanguageList(
        dir,
        "Language\r\n\xEF\xBC\xA1=fw\r\n\xF0\x9F\x98\x80=emoji\r\nZulu=zu\r\n\xF0\x9F\x98\x81=emoji2\r\n");
    CLanguageManager manager;
    ASSERT_TRUE(manager.LoadLanguageList(ProgramFolderIn(dir)));
    std::vector<std::wstring> codes;
    for (const auto& [name, code] : manager.GetLanguages()) codes.push_back(code);
    // 'Z' (0x5A) sorts before the surrogate D83D, which sorts before FF21; U+1F600 and U+1F601
    // differ only in their second unit.
    EXPECT_EQ(codes, (std::vector<std::wstring>{L"zu", L"emoji", L"emoji2", L"fw"}));
}

TEST(LanguageList, ShippedListOffersEveryLanguageWithItsCode) {
    CLanguageManager manager;
    ASSERT_TRUE(manager.LoadLanguageList(i18ntest::BuiltProgramFolder()));
    const Entries expected = {
        {L"English", L"en"},
        {L"Deutsch", L"de"},
        {L"Espa\u00F1ol", L"es"},
        {L"Fran\u00E7ais", L"fr"},
        {L"Italiano", L"it"},
        {L"Portugu\u00EAs (Brasil)", L"pt"},
        {L"\u0420\u0443\u0441\u0441\u043A\u0438\u0439", L"ru"},
        {L"\u65E5\u672C\u8A9E", L"ja"},
        {L"\u7B80\u4F53\u4E2D\u6587", L"zh-CN"},
    };
    // The shipped list must hold exactly these nine names, no more.
    EXPECT_EQ(AsMap(manager.GetLanguages()), expected);
}

}  // namespace
