// The download page's worded figures in three shipped languages: sizes at the edges of their
// units, the size done of the total, the time left at the edges of its rounding, the setup being
// installed, and patterns that lack or add place holders; and the shipped catalogues' place
// holders, which are all named.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "i18n/LanguageManager.h"
#include "platform/TextConv.h"
#include "ui/ProgressTexts.h"

namespace {

void UseLanguage(const std::string& code) {
    CLanguageManager::Instance()->UseCatalogue(code,
                                               platform::Utf8ToWide(std::string(MOVELO_SKIN_DIR) + "/lang"));
}

class ProgressTexts : public ::testing::Test {
protected:
    void TearDown() override { UseLanguage("en"); }
};

TEST_F(ProgressTexts, FiguresReadAsEachLanguageWritesThem) {
    struct Case {
        const char* what;
        std::function<std::wstring()> text;
        std::wstring en;
        std::wstring de;
        std::wstring ja;
    };
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        // Sizes: decimal units, one decimal, the unit chosen after rounding.
        {"0 B", [] { return SizeText(0); }, L"0 B", L"0 B", L"0 B"},
        {"999 B", [] { return SizeText(999); }, L"999 B", L"999 B", L"999 B"},
        {"1000 B", [] { return SizeText(1000); }, L"1.0 kB", L"1,0 kB", L"1.0 kB"},
        {"999,949 B", [] { return SizeText(999'949); }, L"999.9 kB", L"999,9 kB", L"999.9 kB"},
        {"999,950 B", [] { return SizeText(999'950); }, L"1.0 MB", L"1,0 MB", L"1.0 MB"},
        {"999,950,000 B", [] { return SizeText(999'950'000); }, L"1.0 GB", L"1,0 GB", L"1.0 GB"},
        {"4 GiB - 1", [] { return SizeText(4'294'967'295u); }, L"4.3 GB", L"4,3 GB", L"4.3 GB"},
        {"past 9999 GB", [] { return SizeText(12'345'678'000'000ull); }, L"12345.7 GB", L"12345,7 GB",
         L"12345.7 GB"},
        {"done of total", [] { return SizeProgressText(12'400'000, 101'000'000); }, L"12.4 MB of 101.0 MB",
         L"12,4 MB von 101,0 MB", L"12.4 MB / 101.0 MB"},
        {"nothing yet", [] { return SizeProgressText(0, 2'500'000'000u); }, L"0 B of 2.5 GB",
         L"0 B von 2,5 GB", L"0 B / 2.5 GB"},
        // Time left: seconds rounded up under a minute, then minutes, then hours and minutes.
        {"0.2 s", [] { return TimeLeftText(0.2); }, L"About 1 s left", L"Noch etwa 1 s",
         L"\u6B8B\u308A\u7D04 1 \u79D2"},
        {"59 s", [] { return TimeLeftText(59.0); }, L"About 59 s left", L"Noch etwa 59 s",
         L"\u6B8B\u308A\u7D04 59 \u79D2"},
        {"59.5 s", [] { return TimeLeftText(59.5); }, L"About 1 min left", L"Noch etwa 1 Min.",
         L"\u6B8B\u308A\u7D04 1 \u5206"},
        {"150 s", [] { return TimeLeftText(150.0); }, L"About 3 min left", L"Noch etwa 3 Min.",
         L"\u6B8B\u308A\u7D04 3 \u5206"},
        {"3599 s", [] { return TimeLeftText(3599.0); }, L"About 1 h 0 min left", L"Noch etwa 1 Std. 0 Min.",
         L"\u6B8B\u308A\u7D04 1 \u6642\u9593 0 \u5206"},
        {"3900 s", [] { return TimeLeftText(3900.0); }, L"About 1 h 5 min left", L"Noch etwa 1 Std. 5 Min.",
         L"\u6B8B\u308A\u7D04 1 \u6642\u9593 5 \u5206"},
        // Nothing left, or no time known: nothing is said.
        {"0 s", [] { return TimeLeftText(0.0); }, L"", L"", L""},
        {"unknown", [] { return TimeLeftText(-1.0); }, L"", L"", L""},
        {"NaN", [kNaN] { return TimeLeftText(kNaN); }, L"", L"", L""},
        {"infinite", [] { return TimeLeftText(INFINITY); }, L"", L"", L""},
        // The setup being installed, counted when there are several.
        {"1 of 2", [] { return InstallingText(L"Vantorel Movelo", 1, 2); },
         L"Installing Vantorel Movelo (1 of 2)", L"Vantorel Movelo wird installiert (1 von 2)",
         L"Vantorel Movelo \u3092\u30A4\u30F3\u30B9\u30C8\u30FC\u30EB\u4E2D (1/2)"},
        {"the only one", [] { return InstallingText(L".NET Framework 4.5.2", 1, 1); },
         L"Installing .NET Framework 4.5.2", L".NET Framework 4.5.2 wird installiert",
         L".NET Framework 4.5.2 \u3092\u30A4\u30F3\u30B9\u30C8\u30FC\u30EB\u4E2D"},
        {"a path", [] { return InstallingText(L"/home/u/Downloads/MoveloSetup.exe", 2, 2); },
         L"Installing MoveloSetup.exe (2 of 2)", L"MoveloSetup.exe wird installiert (2 von 2)",
         L"MoveloSetup.exe \u3092\u30A4\u30F3\u30B9\u30C8\u30FC\u30EB\u4E2D (2/2)"},
    };
    for (const char* code : {"en", "de", "ja"}) {
        UseLanguage(code);
        for (const Case& c : cases) {
            const std::wstring& expected = code[0] == 'e' ? c.en : code[0] == 'd' ? c.de : c.ja;
            EXPECT_EQ(c.text(), expected) << code << ": " << c.what;
        }
    }
}

TEST_F(ProgressTexts, APatternWithoutOrWithExtraPlaceHoldersNeverFails) {
    const struct {
        const wchar_t* pattern;
        const wchar_t* filled;
    } cases[] = {
        {L"{1} of {2}", L"a of b"},
        {L"{2} \u306E {1}", L"b \u306E a"},  // a language may turn the order round
        {L"no place holder", L"no place holder"},
        {L"{1}{1} {3} {9}", L"aa  "},            // one without a value is left out
        {L"{0} {x} {12} {", L"{0} {x} {12} {"},  // not place holders
        {L"ends with {1", L"ends with {1"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FillPlaceholders(c.pattern, {L"a", L"b"}), c.filled) << platform::WideToUtf8(c.pattern);
}

}  // namespace

namespace {

// The catalogue sources, as the build compiles them.
struct CCatalogueEntry {
    int line = 0;
    std::string id;
    std::string text;
};

// msgid/msgstr pairs of a .po or .pot file, with their continuation lines joined.
std::vector<CCatalogueEntry> ReadCatalogue(const std::filesystem::path& path) {
    std::vector<CCatalogueEntry> entries;
    std::ifstream in(path);
    std::string line;
    std::string* field = nullptr;
    for (int number = 1; std::getline(in, line); ++number) {
        const auto quoted = [&](size_t from) {
            const size_t open = line.find('"', from);
            const size_t close = line.rfind('"');
            return open == std::string::npos || close <= open ? std::string()
                                                              : line.substr(open + 1, close - open - 1);
        };
        if (line.rfind("msgid ", 0) == 0) {
            entries.push_back({number, quoted(5), ""});
            field = &entries.back().id;
        } else if (line.rfind("msgstr ", 0) == 0 && !entries.empty()) {
            entries.back().text = quoted(6);
            field = &entries.back().text;
        } else if (line.rfind('"', 0) == 0 && field != nullptr) {
            *field += quoted(0);
        } else {
            field = nullptr;
        }
    }
    return entries;
}

std::set<std::string> Places(const std::string& text, const std::regex& pattern) {
    std::set<std::string> places;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        places.insert(it->str());
    return places;
}

}  // namespace

// A catalogue that mixes "{1}" and "{name}" leaves translators guessing which one a text takes;
// a translation whose places are not its key's shows a raw "{...}" or loses a value.
TEST(Catalogues, EveryCatalogueNamesItsPlacesAndEachTranslationKeepsThem) {
    const std::filesystem::path folder = MOVELO_CATALOGUE_SOURCES;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
#ifdef _WIN32
        GTEST_SKIP() << "the catalogue sources are not visible from here";
#else
        FAIL() << folder << " is missing";
#endif
    }
    const std::regex numbered(R"(\{[0-9]+\})");
    const std::regex named(R"(\{[A-Za-z_][A-Za-z_0-9]*\})");
    int catalogues = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        const std::string extension = item.path().extension().string();
        if (extension != ".po" && extension != ".pot") continue;
        ++catalogues;
        SCOPED_TRACE(item.path().filename().string());
        bool anyNumbered = false;
        bool anyNamed = false;
        for (const CCatalogueEntry& entry : ReadCatalogue(item.path())) {
            SCOPED_TRACE("line " + std::to_string(entry.line) + ": " + entry.id);
            for (const std::string* text : {&entry.id, &entry.text}) {
                anyNumbered = anyNumbered || !Places(*text, numbered).empty();
                anyNamed = anyNamed || !Places(*text, named).empty();
            }
            if (!entry.text.empty()) {
                EXPECT_EQ(Places(entry.text, named), Places(entry.id, named));
            }
        }
        EXPECT_FALSE(anyNumbered && anyNamed) << "numbered and named places in one catalogue";
        EXPECT_FALSE(anyNumbered) << "a numbered place: the catalogues name theirs";
    }
    EXPECT_GT(catalogues, 1);
}
