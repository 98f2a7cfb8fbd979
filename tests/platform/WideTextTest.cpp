// Text beyond U+FFFF in both widths of wchar_t: std::u32string stands for Linux, std::u16string
// for Windows.
#include <gtest/gtest.h>

#include "platform/FilePath.h"
#include "platform/ProfileSection.h"
#include "platform/TextConv.h"
#include "platform/WideText.h"
#include "support/ScratchDir.h"

using namespace platform;

namespace {

// Each unit becomes two bytes, low byte first, with no byte order mark; a surrogate such as 0xD83D
// becomes 3D D8.
std::string Utf16Le(const std::u16string& units) {
    std::string bytes;
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

}  // namespace

// A pair becomes one char32_t in a u32string and stays two units in a u16string. A surrogate
// without its partner is dropped, and of two highs before a low, only the second one pairs.
TEST(WideText, Utf16DecodesToOneUnitOrAPairByWidth) {
    struct Case {
        const char* name;
        std::u16string units;
        std::u32string as32;
        std::u16string as16;
    };
    const Case cases[] = {
        {"Basic plane", u"A\u00e9\u4e2d", U"A\u00e9\u4e2d", u"A\u00e9\u4e2d"},
        {"Pair", u"x\U0001F600y", U"x\U0001F600y", u"x\U0001F600y"},
        {"Highest code point", u"\U0010FFFF", U"\U0010FFFF", u"\U0010FFFF"},
        {"Lone high surrogate", std::u16string{u'a', 0xD83D, u'b'}, U"ab", u"ab"},
        {"Lone low surrogate", std::u16string{u'a', 0xDE00, u'b'}, U"ab", u"ab"},
        {"High surrogate at the end", std::u16string{u'a', 0xD83D}, U"a", u"a"},
        {"Two highs then a low", std::u16string{0xD83D, 0xD83D, 0xDE00}, U"\U0001F600", u"\U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = Utf16Le(c.units);
        EXPECT_EQ(DecodeUtf16Le<std::u32string>(bytes, 0), c.as32);
        EXPECT_EQ(DecodeUtf16Le<std::u16string>(bytes, 0), c.as16);
        // One extra byte after the last whole unit must be ignored, not decoded.
        EXPECT_EQ(DecodeUtf16Le<std::u32string>(bytes + "\x41", 0), c.as32)
            << "a trailing odd byte is no unit";
    }
}

TEST(WideText, CodePointsAppendByWidth) {
    std::u16string narrow;
    std::u32string wide;
    // U+FFFF is the last code point that takes one UTF-16 unit. U+10000 is the first that needs a
    // pair, D800 DC00, the lowest pair there is.
    for (char32_t cp : {U'A', U'\uFFFF', U'\U00010000', U'\U0001F600'}) {
        AppendCodePoint(narrow, cp);
        AppendCodePoint(wide, cp);
    }
    EXPECT_EQ(narrow, (std::u16string{u'A', 0xFFFF, 0xD800, 0xDC00, 0xD83D, 0xDE00}));
    EXPECT_EQ(wide, U"A\uFFFF\U00010000\U0001F600");
}

TEST(WideText, AUtf16FileBeyondTheBasicPlaneReadsAsTheSameText) {
    testsupport::ScratchDir dir;
    const std::string bytes = "\xFF\xFE" + Utf16Le(u"[Config]\r\nname=Movelo \U0001F600\r\n");
    // The file on disk is read by ReadProfileSectionLines, while DecodeTextFile decodes the same
    // bytes in memory.
    testsupport::WriteFile(dir / "Config.ini", bytes);
    EXPECT_EQ(DecodeTextFile(bytes), L"[Config]\r\nname=Movelo \U0001F600\r\n");
    // The section's lines come back without the section header or line ends, and the code point
    // beyond the basic plane stays whole in the wide string.
    const std::vector<std::wstring> lines = ReadProfileSectionLines(L"Config", FromPath(dir / "Config.ini"));
    ASSERT_EQ(lines, std::vector<std::wstring>{L"name=Movelo \U0001F600"});
    EXPECT_EQ(WideToUtf8(lines.front()), "name=Movelo \xF0\x9F\x98\x80");
}
