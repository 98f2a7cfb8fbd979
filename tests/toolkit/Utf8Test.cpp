// The toolkit's UTF-8 conversion with text beyond U+FFFF, as one wchar_t (Linux) or as a
// surrogate pair (how Windows holds it).
#include <gtest/gtest.h>

#include "toolkit/Utf8.h"

using toolkit::FromUtf8;
using toolkit::ToUtf8;

// The four bytes are the UTF-8 form of U+1F600, which a 32-bit wchar_t holds as one unit.
TEST(Utf8, TextBeyondTheBasicPlaneConvertsBothWays) {
    const std::string grin = "\xF0\x9F\x98\x80";
    EXPECT_EQ(ToUtf8(L"a\U0001F600b"), "a" + grin + "b");
    EXPECT_EQ(FromUtf8("a" + grin + "b"), L"a\U0001F600b");
    // Built unit by unit, so it is a UTF-16 pair whatever the size of wchar_t.
    const std::wstring pair{L'a', static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00), L'b'};
    EXPECT_EQ(ToUtf8(pair), "a" + grin + "b") << "a pair is one code point";
}

TEST(Utf8, WhatCannotConvertBecomesAReplacementCharacter) {
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::wstring wide;
        std::string utf8;
    };
    // Each unpaired surrogate, including a low one before a high one, becomes its own U+FFFD,
    // whose UTF-8 is the three bytes in replacement. Neighbouring characters survive.
    const Case toUtf8[] = {
        {"Lone high surrogate", std::wstring{L'a', static_cast<wchar_t>(0xD83D), L'b'},
         "a" + replacement + "b"},
        {"Lone low surrogate", std::wstring{static_cast<wchar_t>(0xDE00)}, replacement},
        {"Low before high", std::wstring{static_cast<wchar_t>(0xDE00), static_cast<wchar_t>(0xD83D)},
         replacement + replacement},
    };
    for (const Case& c : toUtf8) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToUtf8(c.wide), c.utf8);
    }
    EXPECT_EQ(FromUtf8("a\xF4\x90\x80\x80"
                       "b"),
              L"a\uFFFDb")
        << "above U+10FFFF";
    // The three bytes of an unfinished four-byte sequence become a single U+FFFD, not one per
    // byte.
    EXPECT_EQ(FromUtf8("a\xF0\x9F\x98"), L"a\uFFFD") << "cut off";
}
