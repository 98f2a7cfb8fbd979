/*
 * Tests CConfigOLInteract, which builds a parameter string for a product setup, checks the setup's
 * signature, starts it, polls a progress file through a copy and reports each accepted value
 * through a callback until the setup ends. The fixture stages a test setup program at SetupFile
 * with Stage, then builds a runner on that path with Runner. Its m_progress log collects the
 * reports. Tests call Run, then Wait, and only then look at the outcome, at the arguments the
 * staged setup recorded in ArgsFile, and at the log. Some tests build the runner directly with a
 * CProgressLog of their own, so that each case starts with an empty log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

#include "RunnerFixture.h"
#include "TestProcesses.h"
#include "platform/CommandLine.h"
#include "platform/FilePath.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Services.h"
#include "platform/ShellFolders.h"
#include "runners/ConfigOLInteract.h"
#include "support/ScratchDir.h"

using namespace runnertest;
using testsupport::PeerKind;
using testsupport::ReadFile;
using testsupport::Signer;
using testsupport::WriteFile;

namespace {

class ConfigOLInteract : public RunnerFixture {
protected:
    // The file name holds a space, so the setup only sees its own path right if the runner passes
    // it whole; RunInstallsThroughTheSetupAndPollsUntil100 compares args[0] with it.
    fs::path SetupFile() const { return Downloads() / "MoveloSetup 3.0.exe"; }

    // Every report carries the display name. With an empty name, the setup path is reported
    // instead, as ProgressIsTheNumberAtTheStartOfTheFirst128BytesOfTheCopy shows.
    std::unique_ptr<CConfigOLInteract> Runner(const std::wstring& displayName = L"Vantorel Movelo") {
        return std::make_unique<CConfigOLInteract>(W(SetupFile()), ProgressPath(), displayName,
                                                   m_progress.Fn());
    }

    // `lingerMs`: how long the setup stays after its last progress text; long where a test looks at
    // the last value the polling saw, so that a loaded machine cannot make it miss that text.
    bool Stage(const std::string& mode = "normal", Signer signer = Signer::Trusted, int lingerMs = 500) {
        // The mode chooses how the staged setup behaves, for example "die-halfway" or "never-100";
        // linger_ms is added to those settings as text.
        auto settings = PeerSettings(mode);
        settings["linger_ms"] = std::to_string(lingerMs);
        // Passing &m_keys signs the setup with the key that `signer` selects. Callers assert the
        // result, so a failed staging stops the test before Run.
        return testsupport::StagePeer(PeerKind::ProductSetup, SetupFile(), settings, &m_keys, signer);
    }

    // The staged setup writes one argument per line, with its own path first, so each line is
    // compared whole against the expected arguments.
    std::vector<std::string> RecordedArgs() const {
        std::vector<std::string> args;
        std::istringstream in(ReadFile(ArgsFile()));
        for (std::string line; std::getline(in, line);) args.push_back(line);
        return args;
    }

    // The staged setup creates this file only when it installs, so its presence tells a finished
    // install from one that stopped early.
    fs::path Product() const { return InstallDir() / "MoveloApp.exe"; }
};

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// Traced: the base folder "/tmp/vantorel-movelo-x1/" already ends in a slash and is joined
// directly with progress.txt. "EN" becomes "en", the fourth argument true gives agreeImprove=1,
// and the fifth false leaves out /installnet.
TEST(ConfigOLInteractParameters, BuiltInTheSetupProgramsOrder) {
    // The expected /LOG path is built with the platform's own separator, so the same string holds
    // on both platforms.
    const std::wstring separator(1, platform::kPathSeparator);
    EXPECT_EQ(CConfigOLInteract::BuildParameters(L"/tmp/vantorel-movelo-x1/", L"/opt/Vantorel Movelo", L"EN",
                                                 true, false),
              L"/progress=\"/tmp/vantorel-movelo-x1/progress.txt\" /VERYSILENT "
              L"/LOG=\"/opt/Vantorel Movelo" +
                  separator +
                  L"Innosetuplog.txt\" /NORESTART /DIR=\"/opt/Vantorel Movelo\" "
                  L"/LANG=en agreeImprove=1");
    // "zh-CN" is lowercased to "zh-cn", false gives agreeImprove=0, and true appends /installnet
    // as the last parameter.
    EXPECT_EQ(CConfigOLInteract::BuildParameters(L"/t/", L"/opt/m", L"zh-CN", false, true),
              L"/progress=\"/t/progress.txt\" /VERYSILENT /LOG=\"/opt/m" + separator +
                  L"Innosetuplog.txt\" /NORESTART "
                  L"/DIR=\"/opt/m\" /LANG=zh-cn agreeImprove=0 /installnet");
}

// The log file is joined to the install folder with the platform's separator, never a mix.
TEST(ConfigOLInteractParameters, TheLogFileTakesThePlatformsSeparator) {
    struct Case {
        const wchar_t* installDir;
        const wchar_t* log;
    };
#ifdef _WIN32
    // A root such as "D:\\" already ends in a separator and gets no second one; a UNC path keeps
    // its leading double backslash.
    const Case cases[] = {
        {L"C:\\Program Files (x86)\\Vantorel Movelo",
         L"C:\\Program Files (x86)\\Vantorel Movelo\\Innosetuplog.txt"},
        {L"D:\\", L"D:\\Innosetuplog.txt"},
        {L"\\\\server\\share\\apps", L"\\\\server\\share\\apps\\Innosetuplog.txt"},
    };
#else
    const Case cases[] = {
        {L"/opt/Vantorel Movelo", L"/opt/Vantorel Movelo/Innosetuplog.txt"},
        {L"/srv/", L"/srv/Innosetuplog.txt"},
    };
#endif
    for (const Case& c : cases) {
        // The parameters are split back with the runtime's rules, so the quoted /LOG= value is
        // compared after unquoting.
        const std::vector<std::wstring> args = platform::SplitArguments(
            CConfigOLInteract::BuildParameters(L"t", c.installDir, L"en", true, false));
        EXPECT_NE(std::find(args.begin(), args.end(), L"/LOG=" + std::wstring(c.log)), args.end())
            << platform::WideToUtf8(c.installDir);
    }
}

// Traced for the 500-byte row: 126 blanks put "12" at bytes 126 and 127, and "345" falls past byte
// 128, so the value is 12. An empty file and a missing file both give 0 without a report, while
// text with no number gives 0 and is reported.
TEST_F(ConfigOLInteract, ProgressIsTheNumberAtTheStartOfTheFirst128BytesOfTheCopy) {
    const struct {
        const char* label;
        std::string text;
        bool exists;
        double value;
        bool reported;
    } cases[] = {
        {"number and line end", "42.5\r\n", true, 42.5, true},
        {"one hundred", "100", true, 100.0, true},
        {"no number", "installing files\r\n", true, 0.0, true},
        {"blanks, sign and exponent", "  +7e1xyz", true, 70.0, true},
        {"500 bytes: digits past byte 128 do not count",
         std::string(126, ' ') + "12345" + std::string(369, '6'), true, 12.0, true},
        {"empty file", "", true, 0.0, false},
        {"no file yet", "", false, 0.0, false},
    };
    for (const auto& c : cases) {
        const fs::path progress = platform::ToPath(ProgressPath());
        // Each case starts without a progress file, so the "no file yet" row really has none.
        fs::remove(progress);
        if (c.exists) WriteFile(progress, c.text);
        CProgressLog log;
        CConfigOLInteract runner(L"/d/MoveloSetup.exe", ProgressPath(), L"", log.Fn());
        EXPECT_EQ(runner.GetProgress(), c.value) << c.label;
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), c.reported ? 1u : 0u) << c.label;
        if (c.reported) {
            EXPECT_EQ(entries[0].first, L"/d/MoveloSetup.exe") << "no display name: the setup path";
            EXPECT_EQ(entries[0].second, c.value);
        }
        // The copy sits next to the progress file with "1" appended to its name. It holds the
        // whole text, even past 128 bytes, and it is empty when there is no file.
        EXPECT_EQ(ReadFile(platform::ToPath(ProgressPath() + L"1")), c.text)
            << c.label << ": the copy holds the file";
    }
}

// Values outside 0 to 100 are neither returned nor reported, so 1e10, -0.001, 100.5 and 2147483648
// all leave the last good value. A drop from 100 to 0 is accepted, so the value is not required to
// rise.
TEST_F(ConfigOLInteract, ProgressOutsideZeroTo100IsIgnoredAndTheLastGoodValueStays) {
    // One runner through the rows in order: each row's text replaces the file.
    const struct {
        const char* text;
        double value;
        bool reported;
    } rows[] = {
        {"40\r\n", 40.0, true},
#ifndef _WIN32
        // The C library reads these spellings as numbers out of range. The Microsoft runtime's
        // atof, as the setup's progress reader on Windows always had, knows none of them: 0.
        {"nan", 40.0, false},
        {"NAN(1)", 40.0, false},
        {"inf", 40.0, false},
        {"-infinity", 40.0, false},
        {"0x1p7", 40.0, false},
#endif
        {"1e10", 40.0, false},
        {"1e400", 40.0, false},
        {"-5", 40.0, false},
        {"-0.001", 40.0, false},
        {"100.5", 40.0, false},
        {"100", 100.0, true},
        {"2147483648", 100.0, false},
        {"0", 0.0, true},
    };
    const fs::path progress = platform::ToPath(ProgressPath());
    CProgressLog log;
    CConfigOLInteract runner(L"/d/MoveloSetup.exe", ProgressPath(), L"", log.Fn());
    // Counts the reports expected so far, since the shared log only grows across the rows.
    size_t reports = 0;
    for (const auto& row : rows) {
        WriteFile(progress, row.text);
        EXPECT_EQ(runner.GetProgress(), row.value) << row.text;
        if (row.reported) ++reports;
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), reports) << row.text;
        if (row.reported) {
            EXPECT_EQ(entries.back().second, row.value) << row.text;
        }
    }
}

// Linux: links made by the user. (Making a symbolic link on Windows takes a privilege the user
// does not have by default.)
#ifndef _WIN32
TEST_F(ConfigOLInteract, ProgressCopyFollowsNoLinks) {
    const std::string progress = platform::WideToUtf8(ProgressPath());
    // A link placed at the copy's path before polling must not redirect the write. The victim
    // keeps its text, and afterwards the copy path is a regular file.
    const fs::path victim = m_scratch.Dir() / "victim.txt";
    WriteFile(victim, "keep me");
    WriteFile(progress, "33\n");
    fs::create_symlink(victim, progress + "1");
    auto runner = Runner();
    EXPECT_EQ(runner->GetProgress(), 33.0);
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_FALSE(fs::is_symlink(progress + "1"));

    // A progress file that is a link is not read through.
    fs::remove(progress);
    // When the progress file itself is a link, GetProgress returns 0 rather than the 77 behind the
    // link, even though this runner last returned 33.
    fs::create_symlink(victim, progress);
    WriteFile(victim, "77\n");
    EXPECT_EQ(runner->GetProgress(), 0.0);
}

#endif

TEST_F(ConfigOLInteract, RunInstallsThroughTheSetupAndPollsUntil100) {
    // A linger of 2000 ms leaves the setup's final "100" on disk long enough for the polling to
    // read it.
    ASSERT_TRUE(Stage("normal", Signer::Trusted, 2000));
    ASSERT_FALSE(fs::exists(InstallDir()));
    auto runner = Runner();
    EXPECT_TRUE(runner->Run());
    runner->Wait();
    EXPECT_EQ(runner->GetRunOutcome(), RUN_COMPLETED);
    EXPECT_FALSE(runner->RefusedSignature());

    // The setup received the parameters whole, the folder was made, the product is there and
    // recorded where the installer state looks for a previous installation.
    const std::vector<std::string> args = RecordedArgs();
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args[0], U8(SetupFile()));
    EXPECT_TRUE(Contains(args, "/DIR=" + U8(InstallDir()))) << ReadFile(ArgsFile());
    EXPECT_TRUE(Contains(args, "/LOG=" + U8(InstallDir() / "Innosetuplog.txt")));
    EXPECT_TRUE(Contains(args, "/progress=" + platform::WideToUtf8(ProgressPath())));
    EXPECT_TRUE(Contains(args, "/LANG=en"));
    EXPECT_TRUE(Contains(args, "agreeImprove=1"));
    EXPECT_TRUE(fs::exists(Product()));
    // After a completed run, the install folder is recorded as the previous install location.
    EXPECT_EQ(CInstallPublic::Instance()->GetPreviousInstallLocation(), W(InstallDir()));

    const auto entries = m_progress.Entries();
    ASSERT_FALSE(entries.empty());
    for (const auto& entry : entries) EXPECT_EQ(entry.first, L"Vantorel Movelo");
    const std::vector<double> values = m_progress.Values();
    // The reports never go down, they end at 100, and 100 appears only once, because polling stops
    // when it reaches 100.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.back(), 100.0);
    EXPECT_EQ(std::count(values.begin(), values.end(), 100.0), 1) << "polling stops at 100";
    // After a 300 ms pause the entry count must not change: Wait ends the polling.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(m_progress.Entries().size(), entries.size()) << "no polling after Wait";
}

// Only the exact text "1" leaves out /installnet; "01", " 1", "2", an empty value and a missing
// key all add it.
TEST_F(ConfigOLInteract, InstallNetFollowsTheConfigSetting) {
    const struct {
        const char* setting;  // null: missing
        bool installNet;
    } cases[] = {{"1", false}, {"01", false}, {" 1", false}, {"2", true}, {"", true}, {nullptr, true}};
    for (const auto& c : cases) {
        // A missing setting is written as an empty config file, not as an empty value.
        ReadConfig(c.setting ? std::string("install_netframe=") + c.setting + "\r\n" : "");
        ASSERT_TRUE(Stage());
        auto runner = Runner();
        ASSERT_TRUE(runner->Run());
        runner->Wait();
        EXPECT_EQ(Contains(RecordedArgs(), "/installnet"), c.installNet)
            << (c.setting ? c.setting : "(missing)");
        // Reset between cases, so that one case's config and state do not carry into the next.
        ResetState();
    }
}

// Run returns true and the outcome is RUN_COMPLETED even when the setup dies or never reaches 100,
// so Wait returns once the setup ends. Text that is not a number is still reported, as 0.
TEST_F(ConfigOLInteract, SetupsThatFailOrReportBadlyStillEndTheRun) {
    const struct {
        const char* mode;
        double lastValue;
        bool installed;
    } cases[] = {
        {"die-halfway", 50.5, false},
        {"never-100", 90.5, true},
        {"not-a-number", 0.0, true},
    };
    for (const auto& c : cases) {
        // The install folder and progress file are removed first, so neither the product's
        // presence nor the last value can come from an earlier case.
        fs::remove_all(InstallDir());
        fs::remove(platform::ToPath(ProgressPath()));
        ASSERT_TRUE(Stage(c.mode, Signer::Trusted, 2000));
        CProgressLog log;
        CConfigOLInteract runner(W(SetupFile()), ProgressPath(), L"", log.Fn());
        EXPECT_TRUE(runner.Run()) << c.mode;
        runner.Wait();
        EXPECT_EQ(runner.GetRunOutcome(), RUN_COMPLETED);
        const std::vector<double> values = log.Values();
        ASSERT_FALSE(values.empty()) << c.mode;
        EXPECT_EQ(values.back(), c.lastValue) << c.mode;
        EXPECT_EQ(fs::exists(Product()), c.installed) << c.mode;
    }
}

// Both an unsigned setup (no keys) and one signed with a stranger's key make Run return false.
// Wait is still called, the outcome is RUN_SIGNATURE_REFUSED, and no progress is reported.
TEST_F(ConfigOLInteract, SetupWhoseSignatureFailsIsNeverStarted) {
    const struct {
        const char* label;
        bool sign;
        Signer signer;
    } cases[] = {{"unsigned", false, Signer::Trusted}, {"untrusted publisher", true, Signer::Stranger}};
    for (const auto& c : cases) {
        // The args file is removed first, so its absence afterwards proves the setup never ran.
        fs::remove(ArgsFile());
        ASSERT_TRUE(testsupport::StagePeer(PeerKind::ProductSetup, SetupFile(), PeerSettings(),
                                           c.sign ? &m_keys : nullptr, c.signer));
        auto runner = Runner();
        EXPECT_FALSE(runner->Run()) << c.label;
        runner->Wait();
        EXPECT_TRUE(runner->RefusedSignature()) << c.label;
        EXPECT_EQ(runner->GetRunOutcome(), RUN_SIGNATURE_REFUSED);
        EXPECT_FALSE(fs::exists(ArgsFile())) << c.label << ": the setup must not have run";
        EXPECT_TRUE(m_progress.Entries().empty());
    }
}

TEST_F(ConfigOLInteract, RunEndsTheRunningProduct) {
    // A process runs under the product's file name from another folder; Run must end it, and
    // Wait(10000) returning true shows that it exited.
    auto running = StartSleeperAs(m_scratch.Dir() / "old" / "MoveloApp.exe");
    ASSERT_TRUE(running);
    ASSERT_TRUE(Stage());
    auto runner = Runner();
    EXPECT_TRUE(runner->Run());
    runner->Wait();
    EXPECT_TRUE(running->Wait(10000));
}

TEST(ConfigOLInteractEndProcess, EndsOnlyTheFirstProcessWithTheNameIgnoringCase) {
    // A name of this test's own, so that no other test's processes are involved.
    testsupport::ScratchDir dir;
    // The process id goes into the name, so that EndProcessByName cannot reach processes from
    // other tests.
    const std::string name = "MoveloApp-" + std::to_string(ThisProcessId()) + ".exe";
    auto first = StartSleeperAs(dir / name);
    auto second = StartSleeperAs(dir / name);
    ASSERT_TRUE(first && second);
    // The first in process order is the one with the lower id.
    if (second->Id() < first->Id()) std::swap(first, second);

    std::string shouting = name;
    std::transform(shouting.begin(), shouting.end(), shouting.begin(), ::toupper);
    // The name is matched ignoring case. Each call ends one process, the one with the lower id
    // first. A third call finds none and returns false.
    EXPECT_TRUE(CConfigOLInteract::EndProcessByName(platform::Utf8ToWide(shouting)));
    EXPECT_TRUE(first->Wait(10000));
    EXPECT_FALSE(second->Wait(100));
    EXPECT_TRUE(CConfigOLInteract::EndProcessByName(platform::Utf8ToWide(name)));
    EXPECT_TRUE(second->Wait(10000));
    EXPECT_FALSE(CConfigOLInteract::EndProcessByName(platform::Utf8ToWide(name)));
}

// A user whose profile, and so the downloaded setup and the temporary folder, lies under a name
// beyond the ANSI code page, installing into such a folder: the setup starts from there, gets
// every path whole and installs where it was told.
TEST_F(ConfigOLInteract, InstallsFromAndIntoFoldersNamedBeyondTheCodePage) {
    // The profile folder name holds characters beyond the ANSI code page, so every path under it
    // does too.
    const fs::path profile = m_scratch.Dir().Path() / fs::path(u8"J\u00fcrgen \u65e5\u672c");
#ifdef _WIN32
    auto folders = std::make_shared<platform::CWindowsShellFolders>(W(profile));
#else
    auto folders = std::make_shared<platform::CLinuxShellFolders>(W(profile), W(profile));
#endif
    // The old shell folders are kept for restoring at the end. ResetState makes the installer
    // state take up the new folders.
    const auto oldFolders = platform::SetShellFolders(folders);
    ResetState();
    const fs::path setup = profile / "Downloads" / "MoveloSetup 3.0.exe";
    const fs::path installDir = profile / fs::path(u8"Programme \u65e5\u672c") / "Vantorel Movelo";
    CInstallPublic::Instance()->SetInstallDir(W(installDir));
    auto settings = PeerSettings();
    // The setup records its arguments under the profile, so that this path goes through the same
    // conversions as the others.
    settings["args_file"] = U8(profile / "args.txt");
    settings["linger_ms"] = "2000";  // long enough for the polling to see the last text
    ASSERT_TRUE(testsupport::StagePeer(PeerKind::ProductSetup, setup, settings, &m_keys));

    const std::wstring progress = ProgressPath();
    // ProgressPath is derived from the swapped shell folders, so it must start with the profile
    // path.
    EXPECT_EQ(progress.rfind(W(profile), 0), 0u) << "the temporary folder is under the profile";
    CConfigOLInteract runner(W(setup), progress, L"Vantorel Movelo", m_progress.Fn());
    EXPECT_TRUE(runner.Run());
    runner.Wait();
    EXPECT_EQ(runner.GetRunOutcome(), RUN_COMPLETED);
    std::vector<std::string> args;
    std::istringstream in(ReadFile(profile / "args.txt"));
    for (std::string line; std::getline(in, line);) args.push_back(line);
    ASSERT_FALSE(args.empty()) << "the setup did not run";
    EXPECT_EQ(args[0], U8(setup));
    EXPECT_TRUE(Contains(args, "/DIR=" + U8(installDir)));
    EXPECT_TRUE(Contains(args, "/progress=" + platform::WideToUtf8(progress)));
    EXPECT_TRUE(fs::exists(installDir / "MoveloApp.exe"));
    EXPECT_EQ(m_progress.Values().back(), 100.0);
    EXPECT_EQ(CInstallPublic::Instance()->GetPreviousInstallLocation(), W(installDir));
    // Process state is reset before the old folders are restored, so that no state built on the
    // profile remains.
    testsupport::ResetProcessState();
    platform::SetShellFolders(oldFolders);
}
