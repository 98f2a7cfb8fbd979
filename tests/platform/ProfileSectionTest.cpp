/*
 * Checks GetPrivateProfileSection, which copies one INI section into a caller's block of wide
 * characters as NUL-terminated entries followed by one more NUL, and returns the units written
 * without that last NUL. Files are made in a ScratchDir, and Entries turns a returned block back
 * into a list of strings for comparison.
 */
#include "platform/ProfileSection.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/TextConv.h"
#include "support/ScratchDir.h"

using namespace platform;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

// Walks the block one string at a time and stops at an empty string (the closing second NUL) or at
// the block's end, so "b=2\0a=1\0\0" gives {"b=2", "a=1"}.
std::vector<std::wstring> Entries(const std::vector<wchar_t>& block) {
    std::vector<std::wstring> out;
    for (size_t pos = 0; pos < block.size() && block[pos] != L'\0';) {
        out.emplace_back(block.data() + pos);
        pos += out.back().size() + 1;
    }
    return out;
}

}  // namespace

TEST(ProfileSection, ReadsOneSectionInFileOrderMatchingTheNameWithoutCase) {
    ScratchDir dir;
    WriteFile(dir / "a.ini",
              "[Other]\r\nx=1\r\n[config]\r\n  b=2  \r\n; note\r\na=1\r\nno equals\r\n\r\n[Next]\r\nc=3\r\n");
    // Filled with 'x' rather than zeros, so the expected list only comes out if the function
    // writes the closing NUL itself.
    std::vector<wchar_t> block(64, L'x');
    const size_t n = GetPrivateProfileSection(L"Config", block.data(), block.size(), Utf8ToWide((dir / "a.ini").string()));
    // "Config" matches "[config]" without case, surrounding blanks are trimmed, the "; note" line
    // and the blank line are dropped, a line without '=' is kept, and reading stops at "[Next]".
    EXPECT_EQ(Entries(block), (std::vector<std::wstring>{L"b=2", L"a=1", L"no equals"}));
    // Each entry counts with its terminator: "b=2" 3+1, "a=1" 3+1, "no equals" 9+1, so 18.
    EXPECT_EQ(n, 4u + 4u + 10u);
}

TEST(ProfileSection, ALongerSectionIsCutByTheBuffer) {
    ScratchDir dir;
    WriteFile(dir / "a.ini", "[S]\nfirst=1\nsecond=22\n");
    std::vector<wchar_t> block(12, L'x');
    const size_t n = GetPrivateProfileSection(L"S", block.data(), block.size(), Utf8ToWide((dir / "a.ini").string()));
    // The whole section would need 8 + 10 + 1 = 19 units, more than 12, so "first=1\0se" comes
    // back, counted as 10, and the last two units are both NUL.
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(Entries(block), (std::vector<std::wstring>{L"first=1", L"se"}));
    EXPECT_EQ(block[10], L'\0');
    EXPECT_EQ(block[11], L'\0');
}

// Every block size with a first entry whose end falls on each of the block's last four units and a
// second entry behind it: the result is the packed section or its cut prefix closed by two
// terminators, and nothing is written past the block.
TEST(ProfileSection, BlockBoundaryNeverWritesPastTheBlock) {
    ScratchDir dir;
    const std::wstring second = L"b=2";
    // Units past the size given to the function; they start as '#' and must stay that way.
    constexpr size_t kGuard = 32;
    for (size_t units = 2; units <= 64; ++units) {
        for (size_t fromEnd = 1; fromEnd <= 4; ++fromEnd) {
            if (units <= fromEnd) continue;
            const std::wstring first(units - fromEnd, L'k');
            WriteFile(dir / "a.ini", "[S]\n" + WideToUtf8(first) + "\n" + WideToUtf8(second) + "\n");
            std::vector<wchar_t> block(units + kGuard, L'#');
            const size_t n =
                GetPrivateProfileSection(L"S", block.data(), units, Utf8ToWide((dir / "a.ini").string()));

            SCOPED_TRACE("units " + std::to_string(units) + ", first entry ends " + std::to_string(fromEnd) +
                         " before the end");
            EXPECT_EQ(std::wstring(block.begin() + units, block.end()), std::wstring(kGuard, L'#'));
            std::wstring packed = first + L'\0' + second + L'\0';
            if (packed.size() + 1 <= units) {
                EXPECT_EQ(n, packed.size());
                EXPECT_EQ(std::wstring(block.data(), packed.size() + 1), packed + L'\0');
            } else {
                // For 8 units and fromEnd 1, first is seven 'k's and the packed section needs 12 +
                // 1 units, so 6 units of text come back, n is 6, and units 6 and 7 hold the two
                // NULs.
                EXPECT_EQ(n, units - 2);
                EXPECT_EQ(std::wstring(block.data(), units - 2), packed.substr(0, units - 2));
                EXPECT_EQ(block[units - 2], L'\0');
                EXPECT_EQ(block[units - 1], L'\0');
            }
        }
    }
}

TEST(ProfileSection, MissingFileOrSectionGivesNothing) {
    ScratchDir dir;
    WriteFile(dir / "a.ini", "[Other]\nk=v\n");
    std::vector<wchar_t> block(16, L'x');
    EXPECT_EQ(GetPrivateProfileSection(L"S", block.data(), block.size(), Utf8ToWide((dir / "a.ini").string())), 0u);
    EXPECT_EQ(block[0], L'\0');
    EXPECT_EQ(GetPrivateProfileSection(L"S", block.data(), block.size(), Utf8ToWide((dir / "none.ini").string())), 0u);
}

TEST(ProfileSection, ReadsUtf16FilesAndSurvivesBinaryOnes) {
    ScratchDir dir;
    std::string utf16 = "\xFF\xFE";
    // A UTF-16 little-endian file: the FF FE byte order mark, then each byte followed by a zero
    // byte, so \xE9 reads as U+00E9.
    for (char c : std::string("[S]\r\nk=\xE9\r\n")) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    WriteFile(dir / "u.ini", utf16);
    EXPECT_EQ(ReadProfileSectionLines(L"S", Utf8ToWide((dir / "u.ini").string())),
              (std::vector<std::wstring>{L"k=\u00e9"}));

    std::string binary;
    // 131 is odd, so each run of 256 bytes holds every byte value once; the only check is that
    // reading such a file returns.
    for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 131) & 0xFF));
    WriteFile(dir / "b.ini", binary);
    std::vector<wchar_t> block(1024);
    GetPrivateProfileSection(L"Config", block.data(), block.size(), Utf8ToWide((dir / "b.ini").string()));
    SUCCEED();
}
