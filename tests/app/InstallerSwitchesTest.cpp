// The command line: what each accepted line asks for, and every refused line refused whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/InstallerSwitches.h"
#include "state/ExitCode.h"

namespace {

#ifdef _WIN32
// An absolute folder and a relative one in the platform's path form; kRelative must be refused as
// not a full path.
const std::wstring kFolder = L"C:\\Program Files\\Vantorel Movelo";
const std::wstring kRelative = L"Apps\\Movelo";
#else
const std::wstring kFolder = L"/opt/Vantorel Movelo";
const std::wstring kRelative = L"apps/movelo";
#endif

TEST(CommandLine, NoArgumentsIsAnInteractiveRunWithTheUsualChoices) {
    const CommandLineParse parse = ParseCommandLine({});
    ASSERT_TRUE(parse.Accepted()) << parse.error;
    EXPECT_EQ(parse.options.mode, UiMode::Full);
    EXPECT_FALSE(parse.options.Unattended());
    EXPECT_TRUE(parse.options.installDir.empty());
    EXPECT_TRUE(parse.options.logFile.empty());
    EXPECT_TRUE(parse.options.language.empty());
    EXPECT_FALSE(parse.options.noRestart);
    EXPECT_EQ(parse.options.improve, ImproveChoice::Unset);
    EXPECT_FALSE(parse.options.help);
}

// Each line spells the same request differently: slash or double dash, any letter case, and the
// value given as the next argument, after '=' or after ':'. All three must parse to the same
// options.
TEST(CommandLine, BothFormsInAnyCaseAndEveryWayOfGivingAValue) {
    const std::vector<std::vector<std::wstring>> kSameLine = {
        {L"/quiet", L"/dir", kFolder, L"/log", L"x.log", L"/lang", L"de", L"/norestart", L"/improve"},
        {L"--QUIET", L"--Dir", kFolder, L"--log=x.log", L"--lang:de", L"--NoRestart", L"--improve"},
        {L"/Quiet", L"/dir=" + kFolder, L"/LOG:x.log", L"/lang=de", L"/norestart", L"/IMPROVE"},
    };
    for (const auto& line : kSameLine) {
        const CommandLineParse parse = ParseCommandLine(line);
        ASSERT_TRUE(parse.Accepted()) << parse.error;
        EXPECT_EQ(parse.options.mode, UiMode::Quiet);
        EXPECT_EQ(parse.options.installDir, kFolder);
        EXPECT_EQ(parse.options.logFile, L"x.log");
        EXPECT_EQ(parse.options.language, "de");
        EXPECT_TRUE(parse.options.noRestart);
        EXPECT_EQ(parse.options.improve, ImproveChoice::Yes);
    }
}

// Every case is unattended, so the box starts ticked only when /improve or --improve was given; an
// explicit /noimprove gives the same false as giving no choice.
TEST(CommandLine, TheCustomerExperienceChoiceIsOffUnlessAskedForWhenNobodySeesTheQuestion) {
    const struct {
        std::vector<std::wstring> line;
        bool ticked;
    } kCases[] = {
        {{L"/passive"}, false},
        {{L"/quiet"}, false},
        {{L"/quiet", L"/noimprove"}, false},
        {{L"/quiet", L"/improve"}, true},
        {{L"/passive", L"--improve"}, true},
    };
    for (const auto& c : kCases) {
        const CommandLineParse parse = ParseCommandLine(c.line);
        ASSERT_TRUE(parse.Accepted()) << parse.error;
        EXPECT_TRUE(parse.options.Unattended());
        EXPECT_EQ(parse.options.ImproveByDefault(), c.ticked);
    }
}

// Each help spelling is an accepted line with help set, not a refused one.
TEST(CommandLine, AskingForHelpIsAcceptedAndTheUsageNamesEverySwitchAndCode) {
    for (const wchar_t* help : {L"/?", L"/help", L"--help", L"/HELP"}) {
        const CommandLineParse parse = ParseCommandLine({help});
        ASSERT_TRUE(parse.Accepted()) << parse.error;
        EXPECT_TRUE(parse.options.help);
    }
    const std::string usage = UsageText();
    for (const char* name :
         {"/quiet", "/passive", "/log", "/dir", "/lang", "/norestart", "/improve", "/noimprove", "/?"})
        EXPECT_NE(usage.find(name), std::string::npos) << name;
    // Each exit code row must appear in the usage as its Windows code, a comma and a space, then
    // its Linux status.
    for (const ExitCodeRow& row : ExitCodeTable())
        EXPECT_NE(usage.find(std::to_string(row.windowsCode) + ", " + std::to_string(row.linuxStatus)),
                  std::string::npos)
            << row.name;
}

// Each line pairs a refused command line with a fragment its error must contain. A single dash, a
// bare word, a lone slash or a lone double dash counts as an unexpected argument, and a switch
// given where a value belongs counts as a missing value.
TEST(CommandLine, ABadLineIsRefusedWholeWithWhatIsWrong) {
    const struct {
        std::vector<std::wstring> line;
        const char* says;
    } kBad[] = {
        {{L"/silent"}, "unknown switch"},
        {{L"-quiet"}, "unexpected argument"},
        {{L"quiet"}, "unexpected argument"},
        {{L"/quiet", L"setup.ini"}, "unexpected argument"},
        {{L"/quiet", L"/passive"}, "together"},
        {{L"/improve", L"/noimprove"}, "together"},
        {{L"/dir"}, "needs a value"},
        {{L"/dir="}, "needs a value"},
        {{L"/dir", L"/quiet"}, "needs a value"},
        {{L"/log", L"--passive"}, "needs a value"},
        {{L"/dir", kRelative}, "full path"},
        {{L"/dir", kFolder, L"/dir", kFolder}, "twice"},
        {{L"/lang", L"../../etc/passwd"}, "not a language code"},
        {{L"/lang", L"d"}, "not a language code"},
        {{L"/lang", L"de-"}, "not a language code"},
        {{L"/lang", L"de/x"}, "not a language code"},
        {{L"/quiet=yes"}, "takes no value"},
        {{L"/"}, "unexpected argument"},
        {{L"--"}, "unexpected argument"},
    };
    for (const auto& c : kBad) {
        const CommandLineParse parse = ParseCommandLine(c.line);
        std::wstring shown;
        for (const auto& arg : c.line) shown += arg + L" ";
        // The wide arguments are narrowed character by character, only for the failure message.
        ASSERT_FALSE(parse.Accepted()) << std::string(shown.begin(), shown.end());
        EXPECT_NE(parse.error.find(c.says), std::string::npos) << parse.error;
        // Nothing of a refused line is kept.
        EXPECT_EQ(parse.options.mode, UiMode::Full) << parse.error;
        // Mode and folder stay at their defaults even when a valid switch came before the bad one,
        // as in the repeated /dir case.
        EXPECT_TRUE(parse.options.installDir.empty()) << parse.error;
    }
}

// Two- and three-letter codes with region, script or numeric region parts, joined by '-' or '_',
// must all be accepted.
TEST(CommandLine, LanguageCodesOfEveryShapeInUseAreAccepted) {
    for (const wchar_t* code : {L"de", L"ja", L"pt-BR", L"zh_CN", L"zh-Hans-CN", L"fil", L"es-419"}) {
        const CommandLineParse parse = ParseCommandLine({L"/lang", code});
        EXPECT_TRUE(parse.Accepted()) << parse.error;
    }
}

}  // namespace
