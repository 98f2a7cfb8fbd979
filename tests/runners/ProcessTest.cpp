/*
 * Tests CProcess and the process helpers against the real system. Started children get their
 * arguments unchanged, a session of their own, /dev/null streams and none of this process's
 * descriptors. Further tests cover waits, exit codes and termination, image names in snapshots,
 * waiting on a process or a named event, detached starts and the PATH search. Most tests are Linux
 * only and run /bin/sh scripts that write what they see into a file, which the test then reads
 * line by line. The signed-image test shows that what starts is the bytes checked at load, not
 * what the file holds later.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestProcesses.h"
#include "platform/NamedEvent.h"
#include "platform/NamedObjectScope.h"
#include "platform/Process.h"
#include "platform/ProcessList.h"
#include "platform/SignedImage.h"
#include "platform/TextConv.h"
#include "support/ScratchDir.h"
#ifndef _WIN32
#include "support/SigningKeys.h"
#endif

using namespace platform;
namespace fs = std::filesystem;
using runnertest::StartSleeperAs;
using runnertest::ThisProcessId;
using testsupport::ReadFile;
using testsupport::ScratchDir;

namespace {

[[maybe_unused]] std::wstring W(const fs::path& path) {
    return Utf8ToWide(path.string());
}

// Splits on newlines; a trailing newline yields no empty last line, because getline stops at the
// end of input.
[[maybe_unused]] std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// Linux: a child's streams, descriptors, session and exit by signal, and the checked bytes run
// through a memory file. (Windows: tests/platform/WindowsProcessTest.cpp and
// WindowsSignatureTest.cpp, with programs of their own.)
#ifndef _WIN32
TEST(Process, ChildGetsItsArgumentsWholeAndNoTerminalStreamsOrDescriptorsOfOurs) {
    ScratchDir dir;
    const fs::path out = dir / "out.txt";
    // A descriptor of ours without close-on-exec must not reach the child.
    // (A high number, clear of what the shell opens for itself.)
    const int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // F_DUPFD copies the descriptor to the lowest free number at or above 200 without the
    // close-on-exec flag, so only the start code itself can keep it from the child.
    const int leaked = ::fcntl(devnull, F_DUPFD, 200);
    ::close(devnull);
    ASSERT_GE(leaked, 200);
    // What the shell finds about itself is read before anything of its own is redirected.
    const std::wstring script =
        L"out=$1; shift; st=$(cat /proc/$$/stat); s0=$(readlink /proc/$$/fd/0); s1=$(readlink "
        L"/proc/$$/fd/1); "
        L"s2=$(readlink /proc/$$/fd/2); leak=$(test -e /proc/$$/fd/" +
        std::to_wstring(leaked) +
        L" && echo leaked); printf '%s\\n' \"$@\" \"$st\" \"$s0\" \"$s1\" \"$s2\" $leak > \"$out\"";
    // With sh -c the first word after the script is $0, and the next one, the output path, is $1,
    // which the script shifts away. A leaked descriptor would show as an eighth line, so the count
    // of seven checks for it too.
    auto process = CProcess::StartFile(
        L"/bin/sh",
        {L"sh", L"-c", script, L"sh", W(out), L"/DIR=/opt/Vantorel Movelo", L"say \"hi\"", L"\u00e9t\u00e9"});
    ::close(leaked);
    ASSERT_TRUE(process);
    ASSERT_TRUE(process->Wait(30000));
    EXPECT_EQ(process->ExitCode(), 0);

    const std::vector<std::string> lines = Lines(ReadFile(out));
    ASSERT_EQ(lines.size(), 7u) << ReadFile(out);
    EXPECT_EQ(lines[0], "/DIR=/opt/Vantorel Movelo");
    EXPECT_EQ(lines[1], "say \"hi\"");
    EXPECT_EQ(lines[2], "\xc3\xa9t\xc3\xa9");
    // /proc/<pid>/stat after the name: state ppid pgrp session tty_nr ...
    std::istringstream stat(lines[3].substr(lines[3].rfind(')') + 2));
    std::string state, ppid, pgrp, session, tty;
    stat >> state >> ppid >> pgrp >> session >> tty;
    // A session id equal to the child's own id means the child became a session leader.
    EXPECT_EQ(session, std::to_string(process->Id())) << "a session of its own";
    EXPECT_EQ(tty, "0") << "no terminal";
    EXPECT_EQ(lines[4], "/dev/null");
    EXPECT_EQ(lines[5], "/dev/null");
    EXPECT_EQ(lines[6], "/dev/null");
}

TEST(Process, WaitTimesOutUntilTheEndAndTerminateEndsAtOnce) {
    auto quick = CProcess::StartFile(L"/bin/sh", {L"sh", L"-c", L"exit 3"});
    ASSERT_TRUE(quick);
    EXPECT_TRUE(quick->Wait(kWaitInfinite));
    EXPECT_EQ(quick->ExitCode(), 3);
    // A process that has already ended can no longer be terminated, so Terminate returns false.
    EXPECT_FALSE(quick->Terminate());

    auto sleeper = CProcess::StartFile(L"/bin/sleep", {L"sleep", L"60"});
    ASSERT_TRUE(sleeper);
    EXPECT_FALSE(sleeper->Wait(50));
    // While the child is still running, the exit code reads -1.
    EXPECT_EQ(sleeper->ExitCode(), -1);
    EXPECT_TRUE(sleeper->Terminate());
    EXPECT_TRUE(sleeper->Wait(30000));
    // Termination kills with signal 9, which is reported shell-style as 128 plus the signal
    // number: 137.
    EXPECT_EQ(sleeper->ExitCode(), 128 + 9);
}

TEST(Process, WhatCannotBeStartedGivesNothing) {
    ScratchDir dir;
    testsupport::WriteFile(dir / "notes.txt", "just text\n");
    fs::permissions(dir / "notes.txt", fs::perms::owner_all);
    // The text file is executable but has no interpreter line, so exec fails and no process object
    // comes back. An empty argument list is refused as well.
    EXPECT_FALSE(CProcess::StartFile(W(dir / "notes.txt"), {L"notes.txt"}));
    EXPECT_FALSE(CProcess::StartFile(W(dir / "missing"), {L"missing"}));
    EXPECT_FALSE(CProcess::StartFile(L"/bin/true", {}));
}

TEST(Process, SignedImageRunsTheCheckedBytesWhateverHappensToTheFileLater) {
    ScratchDir dir;
    testsupport::CSigningKeys keys(dir / "pki");
    ASSERT_TRUE(keys.Ok());
    const fs::path setup = dir / "setup.exe";
    fs::copy_file("/bin/sh", setup);
    ASSERT_TRUE(keys.Sign(setup));

    std::unique_ptr<CSignedImage> image;
    ASSERT_EQ(CSignedImage::Load(W(setup), W(keys.TrustedRoots()), image), TrustResult::Trusted);
    ASSERT_TRUE(image);
    // The file is replaced after the check: what starts is still what was checked.
    testsupport::WriteFile(setup, "#!/bin/sh\necho replaced > \"$2\"\n");
    const fs::path out = dir / "out.txt";
    // Started from the held image, sh gets -c and the script, whose $0 is the output path. Had the
    // rewritten file run instead, out.txt would not hold this text.
    auto process = CProcess::Start(*image, {W(setup), L"-c", L"echo checked > \"$0\"", W(out)});
    ASSERT_TRUE(process);
    ASSERT_TRUE(process->Wait(30000));
    EXPECT_EQ(ReadFile(out), "checked\n");
    // The running image carries the setup file's name.
    std::unique_ptr<CSignedImage> again;
    // Loading the rewritten file finds no signature and gives no image.
    EXPECT_EQ(CSignedImage::Load(W(setup), W(keys.TrustedRoots()), again), TrustResult::NotSigned);
    EXPECT_FALSE(again);

    // Signed bytes that are no program: checked, but not startable.
    testsupport::WriteFile(dir / "script.exe", "#!/bin/sh\nexit 0\n");
    ASSERT_TRUE(keys.Sign(dir / "script.exe"));
    std::unique_ptr<CSignedImage> script;
    ASSERT_EQ(CSignedImage::Load(W(dir / "script.exe"), W(keys.TrustedRoots()), script),
              TrustResult::Trusted);
    // A signed shell script passes the check, but starting it from the image is refused.
    EXPECT_FALSE(CProcess::Start(*script, {W(dir / "script.exe")}));
}

#endif

TEST(Process, ProcessListGivesImageNamesInIdOrderAndEndProcessEndsTheOneNamed) {
    ScratchDir dir;
    // The image name includes this process's id, so parallel test runs do not see each other's
    // sleepers.
    const std::string name = "movelo-sleeper-" + std::to_string(ThisProcessId()) + ".exe";
    auto first = StartSleeperAs(dir / name);
    auto second = StartSleeperAs(dir / name);
    ASSERT_TRUE(first && second);

    std::vector<ProcessEntry> list;
    ASSERT_TRUE(SnapshotProcesses(list));
    std::vector<uint32_t> ids;
    for (const ProcessEntry& entry : list) {
        if (entry.strImageName == Utf8ToWide(name)) ids.push_back(entry.nId);
        if (entry.nId == ThisProcessId()) {
#ifdef _WIN32
            EXPECT_EQ(entry.strImageName, L"runners_platform_tests.exe");
#else
            EXPECT_EQ(entry.strImageName, L"runners_platform_tests");
#endif
        }
    }
    // The snapshot is sorted by id in strictly ascending order, which also means no id appears
    // twice.
    for (size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1].nId, list[i].nId);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ImageNameOf(first->Id()), Utf8ToWide(name));

    // An entry whose image does not match what runs under that id is spared.
    EXPECT_FALSE(EndProcess(ProcessEntry{first->Id(), L"other.exe"}, 0));
    EXPECT_FALSE(first->Wait(0));
    EXPECT_TRUE(EndProcess(ProcessEntry{second->Id(), Utf8ToWide(name)}, 10000));
    EXPECT_TRUE(second->Wait(30000));
    EXPECT_FALSE(first->Wait(0));
    EXPECT_TRUE(first->Terminate());
}

TEST(Process, WaitForProcessOrEventTellsWhichCameFirst) {
    // A scope unique to this process keeps the event's name apart from other test runs; the old
    // scope is put back at the end.
    const std::wstring old = SetNamedObjectScope(L"t" + std::to_wstring(ThisProcessId()));
    auto event = CNamedEvent::Create(L"ProcessOrEvent");
    ASSERT_TRUE(event);
    ScratchDir dir;
    auto sleeper = StartSleeperAs(dir / "sleeper.exe");
    ASSERT_TRUE(sleeper);
    EXPECT_EQ(WaitForProcessOrEvent(*sleeper, *event, 50), WaitOutcome::TimedOut);
    event->Set();
    EXPECT_EQ(WaitForProcessOrEvent(*sleeper, *event, 10000), WaitOutcome::EventSignalled);
    EXPECT_EQ(WaitForProcessOrEvent(*sleeper, *event, 0), WaitOutcome::TimedOut);  // the wait reset it
    sleeper->Terminate();
    ASSERT_TRUE(sleeper->Wait(30000));
    event->Set();
    // Here both the process end and the set event are pending, and the process end is the one
    // reported.
    EXPECT_EQ(WaitForProcessOrEvent(*sleeper, *event, 10000), WaitOutcome::ProcessEnded);
    SetNamedObjectScope(old);
}

// Linux: detached starts and the PATH search. (Windows: WindowsProcessTest.cpp.)
#ifndef _WIN32
namespace {

// The environment variable for one test.
class CScopedVariable {
public:
    // The name pointer is kept, not copied, so the string it points to must outlive the object;
    // string literals do.
    CScopedVariable(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
            m_bHad = true;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~CScopedVariable() {
        if (m_bHad)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_bHad = false;
};

// Waits until a detached program has renamed its record into place.
std::string WaitForFile(const fs::path& file) {
    // Polls every 10 ms for up to 3000 rounds, about 30 seconds. The scripts write a .part file
    // and rename it, so the file never appears half written.
    for (int i = 0; i < 3000 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadFile(file);
}

}  // namespace

TEST(Process, DetachedStartIsNoChildOfOursAndRunsInItsFolderWithOurEnvironment) {
    ScratchDir dir;
    const fs::path folder = dir / "work folder";
    fs::create_directories(folder);
    CScopedVariable mark("MOVELO_DETACHED_MARK", "ours");
    const std::wstring script =
        L"printf '%s\\n' \"$PPID\" \"$(pwd)\" \"$MOVELO_DETACHED_MARK\" \"$@\" > out.part && mv out.part out";
    // The argument one two stays a single word, and -x reaches the script as data rather than as a
    // shell option.
    ASSERT_TRUE(CProcess::StartDetached(L"/bin/sh", {L"sh", L"-c", script, L"sh", L"one two", L"-x"},
                                        W(folder), DesktopUser{}));
    const std::vector<std::string> lines = Lines(WaitForFile(folder / "out"));
    ASSERT_EQ(lines.size(), 5u);
    // The shell's parent is not this test process, so the start left no child here to wait for.
    EXPECT_NE(lines[0], std::to_string(::getpid())) << "nothing of it is ours to wait for";
    EXPECT_EQ(lines[1], folder.string());
    EXPECT_EQ(lines[2], "ours");
    EXPECT_EQ(lines[3], "one two");
    EXPECT_EQ(lines[4], "-x");
}

TEST(Process, DetachedStartThatCannotHappenStartsNothing) {
    ScratchDir dir;
    const std::string body = "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran-$1\"\n";
    const fs::path program = dir / "program";
    testsupport::WriteFile(program, body);
    fs::permissions(program, fs::perms::owner_all);
    testsupport::WriteFile(dir / "text", body);
    DesktopUser unknown;
    unknown.kind = DesktopUserKind::Unknown;
    struct Case {
        const char* label;
        std::wstring path;
        std::vector<std::wstring> args;
        std::wstring folder;
        DesktopUser user;
    };
    // Each program that did run would touch ran- followed by its first argument, such as ran-user.
    // The text file was given no execute permission.
    const Case cases[] = {
        {"relative path", L"program", {L"program", L"relative"}, W(dir.Path()), {}},
        {"no arguments", W(program), {}, L"", {}},
        {"missing file", W(dir / "missing"), {L"missing", L"missing"}, L"", {}},
        {"not executable", W(dir / "text"), {L"text", L"text"}, L"", {}},
        {"missing folder", W(program), {W(program), L"folder"}, W(dir / "missing"), {}},
        {"unknown invoking user", W(program), {W(program), L"user"}, L"", unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(CProcess::StartDetached(c.path, c.args, c.folder, c.user));
    }
    // A start that can happen does, and the refused ones would have left their mark by then.
    ASSERT_TRUE(CProcess::StartDetached(W(program), {W(program), L"good"}, L"", {}));
    WaitForFile(dir / "ran-good");
    std::vector<std::string> ran;
    // Only ran-good may exist; any other ran- file means a refused start ran after all.
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        if (entry.path().filename().string().rfind("ran-", 0) == 0)
            ran.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(ran, std::vector<std::string>{"ran-good"});
}

TEST(Process, FindProgramOnPathTakesTheFirstExecutableInAnAbsoluteFolder) {
    ScratchDir dir;
    for (const char* folder : {"a", "b", "c"}) {
        testsupport::WriteFile(dir / folder / "tool", "#!/bin/sh\n");
        fs::permissions(dir / folder / "tool", fs::perms::owner_all);
    }
    // a/tool loses execute permission, so the first usable tool in an absolute folder is the one
    // in b, even though the tools in c and in the current folder are executable too.
    fs::permissions(dir / "a" / "tool", fs::perms::owner_read | fs::perms::owner_write);
    testsupport::WriteFile(dir / "tool", "#!/bin/sh\n");
    fs::permissions(dir / "tool", fs::perms::owner_all);
    // Empty and relative entries would mean the current folder, which holds a "tool" too.
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    {
        // PATH holds two empty entries, a dot and the relative entry a, all before the absolute
        // folders; every one of them is skipped.
        CScopedVariable path("PATH", "::.:a:" + (dir / "a").string() + ":" + (dir / "b").string() + ":" +
                                         (dir / "c").string());
        EXPECT_EQ(FindProgramOnPath(L"tool"), W(dir / "b" / "tool"));
        EXPECT_EQ(FindProgramOnPath(L"missing"), L"");
        // A name containing a slash is not searched on PATH and gives an empty result, as do an
        // unknown name and an empty one.
        EXPECT_EQ(FindProgramOnPath(L"b/tool"), L"");
        EXPECT_EQ(FindProgramOnPath(L""), L"");
    }
    // The working folder is restored only after the inner block has put PATH back.
    fs::current_path(before);
}
#endif
