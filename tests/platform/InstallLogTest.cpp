// The installer's log on real files: one whole line per event from many threads, escaping of
// outside text, the newest ten logs kept, and nothing written before a log is open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/FilePath.h"
#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/ShellFolders.h"
#include "support/ScratchDir.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

std::vector<std::string> Lines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(InstallLog, EscapesWhatCouldBreakOrForgeALine) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text", "plain text"},
        {"two\nlines", "two\\nlines"},
        {"cr\r\ttab", "cr\\r\\ttab"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"esc\x1b[31m", "esc\\x1B[31m"},
        {"back\\slash", "back\\\\slash"},
        {"\xc3\xa9t\xc3\xa9 \xe6\x97\xa5", "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5"},  // valid UTF-8 kept
        {"bad \xff byte", "bad \\xFF byte"},
        {"cut \xe6\x97", "cut \\xE6\\x97"},
        {"overlong \xc0\xaf", "overlong \\xC0\\xAF"},
        {"surrogate \xed\xa0\x80", "surrogate \\xED\\xA0\\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeLogText(c.in), c.out) << c.out;
}

TEST(InstallLog, WritesOneWholeLinePerEventFromManyThreads) {
    ScratchDir dir;
    CInstallLog log;
    ASSERT_TRUE(log.Open(FromPath(dir / "logs")));
    const std::filesystem::path path = ToPath(log.Path());
    EXPECT_EQ(path.parent_path(), dir / "logs");
#ifndef _WIN32
    // On Windows the log inherits the ACL of the user's profile it lies in.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "the log may hold the user's paths: for the user alone";
#endif

    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i)
                log.Write("range", "thread " + std::to_string(t) + " line " + std::to_string(i) + "\nforged");
        });
    }
    for (auto& thread : threads) thread.join();
    log.Write("page", "finished");

    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), size_t{kThreads * kLines + 1});
    std::set<std::string> seen;
    for (const auto& line : lines) {
        // "YYYY-MM-DD HH:MM:SS.mmm area: text"
        ASSERT_GE(line.size(), 24u) << line;
        EXPECT_EQ(line[4], '-');
        EXPECT_EQ(line[10], ' ');
        EXPECT_EQ(line[19], '.');
        seen.insert(line.substr(24));
    }
    EXPECT_EQ(seen.size(), lines.size()) << "every line whole and distinct";
    EXPECT_TRUE(seen.count("range: thread 3 line 199\\nforged"));
    EXPECT_EQ(lines.back().substr(24), "page: finished");
}

TEST(InstallLog, KeepsTheNewestTenAndLeavesOtherFilesAlone) {
    ScratchDir dir;
    const auto logs = dir / "logs";
    for (int day = 10; day < 22; ++day)
        WriteFile(logs / ("install-201912" + std::to_string(day) + "-120000.log"), "old");
    WriteFile(logs / "notes.txt", "the user's");

    CInstallLog log;
    ASSERT_TRUE(log.Open(FromPath(logs)));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(logs))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names.front(), "install-20191213-120000.log") << "the three oldest go";
    EXPECT_EQ(names.back(), "notes.txt");
    EXPECT_EQ(ToPath(log.Path()).filename(), names[names.size() - 2]);

    // A second run in the same second gets a file of its own.
    CInstallLog second;
    ASSERT_TRUE(second.Open(FromPath(logs)));
    EXPECT_NE(second.Path(), log.Path());
}

TEST(InstallLog, WritesNothingBeforeItIsOpenOrWhenItCannotBe) {
    ScratchDir dir;
    CInstallLog log;
    log.Write("check", "lost quietly");
    EXPECT_TRUE(log.Path().empty());
    WriteFile(dir / "file", "x");
    EXPECT_FALSE(log.Open(FromPath(dir / "file" / "logs")));
    log.Write("check", "lost quietly");
    EXPECT_TRUE(log.Path().empty());
}

// The log folder is shown on the failure pages and opened in the file manager: it is written with
// the platform's own separator throughout (on Windows a "/" in it read as a mix of two styles).
TEST(InstallLog, TheDefaultFolderIsTheStateFolderWithTheLogsFolderInIt) {
    std::wstring state;
    ASSERT_TRUE(ShellFolders()->StateFolder(state));
    EXPECT_EQ(DefaultInstallLogFolder(), state + kPathSeparator + L"logs");
#ifdef _WIN32
    EXPECT_EQ(DefaultInstallLogFolder().find(L'/'), std::wstring::npos) << FromPath(DefaultInstallLogFolder());
#endif
}
