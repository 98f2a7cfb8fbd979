// Child processes on Windows, with the peer program as the child: arguments arrive as split,
// exit codes come back, a process can be ended, and a process and an event are waited on together.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/NamedEvent.h"
#include "platform/NamedObjectScope.h"
#include "platform/Process.h"
#include "platform/SharedSection.h"

using namespace platform;

namespace {

// Each test gets a named-object scope of its own, "p" and its process id, so the names it makes
// ("Args", "Progress") cannot meet those of tests running side by side; the peer is handed the
// same scope so it opens the same objects.
class WindowsProcess : public ::testing::Test {
protected:
    void SetUp() override {
        m_strScope = L"p" + std::to_wstring(::GetCurrentProcessId());
        // SetNamedObjectScope returns the scope it replaces, which TearDown puts back.
        m_strOldScope = SetNamedObjectScope(m_strScope);
    }
    void TearDown() override { SetNamedObjectScope(m_strOldScope); }

    // Puts the program path and the scope in front, giving the peer's layout: argv[0] the program,
    // argv[1] the scope, argv[2] the command, then its operands. A start that fails gives null.
    std::unique_ptr<CProcess> Peer(std::vector<std::wstring> args) {
        args.insert(args.begin(), {kPeer, m_strScope});
        return CProcess::StartFile(kPeer, args);
    }

    static constexpr const wchar_t* kPeer = MOVELO_WIDE_PEER;
    std::wstring m_strScope;
    std::wstring m_strOldScope;
};

}  // namespace

TEST_F(WindowsProcess, ArgumentsArriveAsTheyWereSplit) {
    auto section = CSharedSection::Create(L"Args", 65536);
    ASSERT_NE(section, nullptr);
    // Each one must arrive unchanged: a space, a trailing backslash, an embedded quote,
    // backslashes before a quote, an empty argument, non-ASCII text, and switches that begin with
    // a slash.
    const std::vector<std::wstring> args = {L"plain",
                                            L"with space",
                                            L"C:\\Program Files (x86)\\Vantorel Movelo\\",
                                            L"quote\"inside",
                                            L"back\\\\\"slash",
                                            L"",
                                            L"J\u00fcrgen \u65e5\u672c",
                                            L"/q",
                                            L"/norestart"};
    std::vector<std::wstring> call = {L"args", L"Args"};
    call.insert(call.end(), args.begin(), args.end());
    auto peer = Peer(call);
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(peer->Wait(30000));
    ASSERT_EQ(peer->ExitCode(), 0);
    // 32768 wide characters are the section's 65536 bytes; the peer writes a terminating zero
    // after its text, so the std::wstring below stops where the text ends.
    std::vector<wchar_t> text(32768);
    ASSERT_TRUE(section->Read(0, text.data(), text.size() * sizeof(wchar_t)));
    std::wstring expected;
    for (const auto& arg : args) expected += arg + L"\n";
    EXPECT_EQ(std::wstring(text.data()), expected);
}

TEST_F(WindowsProcess, ExitCodesEndingAndWaiting) {
    // For each code, ExitCode is -1 until a Wait has seen the end and the peer's code after it,
    // and Terminate on an ended process returns false.
    for (const int code : {0, 5, 1603, 3010}) {
        auto peer = Peer({L"exit", std::to_wstring(code)});
        ASSERT_NE(peer, nullptr);
        EXPECT_EQ(peer->ExitCode(), -1) << "not known before the end is seen";
        ASSERT_TRUE(peer->Wait(kWaitInfinite));
        EXPECT_EQ(peer->ExitCode(), code);
        EXPECT_FALSE(peer->Terminate()) << "already ended";
    }
    auto sleeper = Peer({L"sleep", L"60000"});
    ASSERT_NE(sleeper, nullptr);
    // Wait(0) returns at once, false while the process still runs.
    EXPECT_FALSE(sleeper->Wait(0));
    EXPECT_TRUE(sleeper->Terminate());
    EXPECT_TRUE(sleeper->Wait(30000));
    // A program that does not exist gives null rather than a process.
    EXPECT_EQ(CProcess::StartFile(L"C:\\no\\such\\program.exe", {L"program.exe"}), nullptr);
}

TEST_F(WindowsProcess, AProcessAndAnEventAreWaitedOnTogether) {
    auto event = CNamedEvent::Create(L"Progress");
    ASSERT_NE(event, nullptr);
    auto setter = Peer({L"set", L"Progress"});
    ASSERT_NE(setter, nullptr);
    // Whichever the wait sees first, both happen: the event is signalled before the peer ends.
    const WaitOutcome first = WaitForProcessOrEvent(*setter, *event, 30000);
    EXPECT_NE(first, WaitOutcome::TimedOut);
    setter->Wait(30000);
    auto sleeper = Peer({L"sleep", L"60000"});
    ASSERT_NE(sleeper, nullptr);
    // The expectation treats the event as reset by the wait that reported it. If the first wait
    // saw the event, nothing is left to see and 50 ms on a sleeper time out; if it saw the process
    // end, the event is still set and this wait reports it.
    EXPECT_EQ(WaitForProcessOrEvent(*sleeper, *event, 50),
              first == WaitOutcome::EventSignalled ? WaitOutcome::TimedOut : WaitOutcome::EventSignalled);
    sleeper->Terminate();
    // The event has been consumed either way, so the end of the terminated process is what is
    // reported.
    EXPECT_EQ(WaitForProcessOrEvent(*sleeper, *event, 30000), WaitOutcome::ProcessEnded);
}

TEST_F(WindowsProcess, ProgramsAreFoundOnThePathOnly) {
    const std::wstring cmd = FindProgramOnPath(L"cmd");
    EXPECT_FALSE(cmd.empty());
    EXPECT_NE(cmd.find(L"cmd.exe"), std::wstring::npos) << cmd;
    EXPECT_EQ(FindProgramOnPath(L"no-such-program"), L"");
    // A name with a path part in it is refused, not resolved against the current folder.
    EXPECT_EQ(FindProgramOnPath(L"..\\cmd"), L"") << "a name, not a path";
    // A relative program path is refused before any start.
    EXPECT_FALSE(CProcess::StartDetached(L"relative.exe", {L"relative.exe"}, L"", DesktopUser{}));
}
