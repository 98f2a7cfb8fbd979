/*
 * These tests check the platform text conversions. UTF-8 and the ANSI code page round-trip text
 * that holds a code point beyond U+FFFF. A failed conversion gives empty text, while the lenient
 * UTF-8 form drops the bad byte and keeps the rest. DecodeTextFile picks UTF-16LE or UTF-8 by the
 * byte order mark and leaves the mark out.
 */
#include "platform/TextConv.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(TextConv, RoundTripsTextOutsideTheBasicPlane) {
    const std::wstring wide = L"Movelo \u00e9\u4e2d \U0001F600";
    const std::string utf8 = WideToUtf8(wide);
    EXPECT_EQ(utf8, "Movelo \xC3\xA9\xE4\xB8\xAD \xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWide(utf8), wide);
    EXPECT_EQ(AnsiToWide(WideToAnsi(wide)), wide);
}

TEST(TextConv, FailedConversionGivesEmptyText) {
    EXPECT_EQ(Utf8ToWide("ok \xFF\xFE broken"), L"");
    EXPECT_EQ(AnsiToWide("\xC3"), L"");
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "");
    EXPECT_EQ(Utf8ToWideLenient("ok \xFF done"), L"ok  done");
}

TEST(TextConv, DecodesUtf16WithMarkAndUtf8WithMark) {
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("A\0\x3D\xD8\x00\xDE", 6);
    EXPECT_EQ(DecodeTextFile(utf16), L"A\U0001F600");
    EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBFkey=v"), L"key=v");
}
