#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CommandLine.h"

using platform::QuoteArgument;
using platform::SplitArguments;
using platform::SplitCommandLine;
using Args = std::vector<std::wstring>;

TEST(CommandLine, SplitsArgumentsByTheRuntimeRules) {
    const struct {
        const wchar_t* text;
        Args args;
    } cases[] = {
        {L"", {}},
        {L"   \t ", {}},
        {L"a b\tc", {L"a", L"b", L"c"}},
        {L"/DIR=\"/opt/Vantorel Movelo\" /LANG=en", {L"/DIR=/opt/Vantorel Movelo", L"/LANG=en"}},
        {L"\"a b\"c d", {L"a bc", L"d"}},
        {L"a\\\\b c\\d", {L"a\\\\b", L"c\\d"}},    // backslashes not before a quote stay
        {L"\"a\\\\\" b", {L"a\\", L"b"}},          // 2n backslashes before a quote: n, and the quote closes
        {L"a\\\"b c", {L"a\"b", L"c"}},            // 2n+1: n and a literal quote
        {L"\"a\\\\\\\"b\" c", {L"a\\\"b", L"c"}},  // three backslashes and a quote inside quotes
        {L"\"a \"\"b\"\" c\" d", {L"a \"b\" c", L"d"}},  // a doubled quote inside quotes
        {L"\"\" x", {L"", L"x"}},                        // an empty quoted argument
        {L"\"open", {L"open"}},                          // an unclosed quote runs to the end
    };
    for (const auto& c : cases) EXPECT_EQ(SplitArguments(c.text), c.args) << "'" << c.text << "'";
}

TEST(CommandLine, FirstArgumentKnowsNoEscapes) {
    EXPECT_EQ(SplitCommandLine(L"\"/home/u/Down loads/NDP452.exe\" /q /pipe TheSectionName"),
              (Args{L"/home/u/Down loads/NDP452.exe", L"/q", L"/pipe", L"TheSectionName"}));
    EXPECT_EQ(SplitCommandLine(L"C:\\dir\\ \"x y\""), (Args{L"C:\\dir\\", L"x y"}));
    EXPECT_EQ(SplitCommandLine(L"\"C:\\dir\\\" next"), (Args{L"C:\\dir\\", L"next"}));
    EXPECT_EQ(SplitCommandLine(L""), Args{});
}

TEST(CommandLine, QuotedTextSplitsBackUnchanged) {
    const wchar_t* texts[] = {
        L"/opt/Vantorel Movelo", L"plain",          L"",
        L"ends with \\",         L"ends with \\\\", L"has \"quotes\" inside",
        L"back\\\"slash quote",  L"tab\tand space",
    };
    for (const wchar_t* text : texts) {
        const Args back = SplitArguments(L"/DIR=" + QuoteArgument(text) + L" next");
        ASSERT_EQ(back.size(), 2u) << "'" << text << "'";
        EXPECT_EQ(back[0], std::wstring(L"/DIR=") + text);
        EXPECT_EQ(back[1], L"next");
    }
    // An ordinary path comes out exactly as "%s" in quotes would write it.
    EXPECT_EQ(QuoteArgument(L"/tmp/x/progress.txt"), L"\"/tmp/x/progress.txt\"");
}
