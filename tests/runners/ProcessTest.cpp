#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/NamedEvent.h"
#include "platform/NamedObjectScope.h"
#include "platform/Process.h"
#include "platform/ProcessList.h"
#include "platform/SignedImage.h"
#include "platform/TextConv.h"
#include "support/ScratchDir.h"
#include "support/SigningKeys.h"

using namespace platform;
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ScratchDir;

namespace {

std::wstring W(const fs::path& path) {
    return Utf8ToWide(path.string());
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(Process, ChildGetsItsArgumentsWholeAndNoTerminalStreamsOrDescriptorsOfOurs) {
    ScratchDir dir;
    const fs::path out = dir / "out.txt";
    // A descriptor of ours without close-on-exec must not reach the child.
    // (A high number, clear of what the shell opens for itself.)
    const int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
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
    EXPECT_FALSE(quick->Terminate());

    auto sleeper = CProcess::StartFile(L"/bin/sleep", {L"sleep", L"60"});
    ASSERT_TRUE(sleeper);
    EXPECT_FALSE(sleeper->Wait(50));
    EXPECT_EQ(sleeper->ExitCode(), -1);
    EXPECT_TRUE(sleeper->Terminate());
    EXPECT_TRUE(sleeper->Wait(30000));
    EXPECT_EQ(sleeper->ExitCode(), 128 + 9);
}

TEST(Process, WhatCannotBeStartedGivesNothing) {
    ScratchDir dir;
    testsupport::WriteFile(dir / "notes.txt", "just text\n");
    fs::permissions(dir / "notes.txt", fs::perms::owner_all);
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
    auto process = CProcess::Start(*image, {W(setup), L"-c", L"echo checked > \"$0\"", W(out)});
    ASSERT_TRUE(process);
    ASSERT_TRUE(process->Wait(30000));
    EXPECT_EQ(ReadFile(out), "checked\n");
    // The running image carries the setup file's name.
    std::unique_ptr<CSignedImage> again;
    EXPECT_EQ(CSignedImage::Load(W(setup), W(keys.TrustedRoots()), again), TrustResult::NotSigned);
    EXPECT_FALSE(again);

    // Signed bytes that are no program: checked, but not startable.
    testsupport::WriteFile(dir / "script.exe", "#!/bin/sh\nexit 0\n");
    ASSERT_TRUE(keys.Sign(dir / "script.exe"));
    std::unique_ptr<CSignedImage> script;
    ASSERT_EQ(CSignedImage::Load(W(dir / "script.exe"), W(keys.TrustedRoots()), script),
              TrustResult::Trusted);
    EXPECT_FALSE(CProcess::Start(*script, {W(dir / "script.exe")}));
}

TEST(Process, ProcessListGivesImageNamesInIdOrderAndEndProcessEndsTheOneNamed) {
    ScratchDir dir;
    const std::string name = "movelo-sleeper-" + std::to_string(::getpid()) + ".exe";
    fs::copy_file("/bin/sleep", dir / name);
    auto first = CProcess::StartFile(W(dir / name), {W(dir / name), L"60"});
    auto second = CProcess::StartFile(W(dir / name), {W(dir / name), L"60"});
    ASSERT_TRUE(first && second);

    std::vector<ProcessEntry> list;
    ASSERT_TRUE(SnapshotProcesses(list));
    std::vector<uint32_t> ids;
    for (const ProcessEntry& entry : list) {
        if (entry.strImageName == Utf8ToWide(name)) ids.push_back(entry.nId);
        if (entry.nId == static_cast<uint32_t>(::getpid())) {
            EXPECT_EQ(entry.strImageName, L"runners_platform_tests");
        }
    }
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
    const std::wstring old = SetNamedObjectScope(L"t" + std::to_wstring(::getpid()));
    auto event = CNamedEvent::Create(L"ProcessOrEvent");
    ASSERT_TRUE(event);
    auto sleeper = CProcess::StartFile(L"/bin/sleep", {L"sleep", L"60"});
    ASSERT_TRUE(sleeper);
    EXPECT_EQ(WaitForProcessOrEvent(*sleeper, *event, 50), WaitOutcome::TimedOut);
    event->Set();
    EXPECT_EQ(WaitForProcessOrEvent(*sleeper, *event, 10000), WaitOutcome::EventSignalled);
    EXPECT_EQ(WaitForProcessOrEvent(*sleeper, *event, 0), WaitOutcome::TimedOut);  // the wait reset it
    sleeper->Terminate();
    ASSERT_TRUE(sleeper->Wait(30000));
    event->Set();
    EXPECT_EQ(WaitForProcessOrEvent(*sleeper, *event, 10000), WaitOutcome::ProcessEnded);
    SetNamedObjectScope(old);
}
