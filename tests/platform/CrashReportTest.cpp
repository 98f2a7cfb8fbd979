#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "platform/CrashReport.h"
#include "platform/TextConv.h"
#include "support/ScratchDir.h"

#ifdef _WIN32
#include "platform/Process.h"

// Windows writes a minidump instead of the text report: the debuggers read it, and a text
// backtrace would need symbols the shipped program does not carry. The process ends with the
// exception's code, or 3 after abort(), as the C runtime ends it.
TEST(CrashReport, AnUnhandledExceptionOrAbortWritesAMinidumpAndEndsTheProcess) {
    struct Case {
        const wchar_t* how;
        unsigned exitCode;
    };
    for (const Case c : {Case{L"segv", 0xC0000005u}, Case{L"abort", 3u}}) {
        SCOPED_TRACE(platform::WideToUtf8(c.how));
        testsupport::ScratchDir dir;
        // A folder that is not there yet, under a name beyond the ANSI code page.
        const std::filesystem::path report = dir.Path() / L"J\u00fcrgen \u65e5\u672c" / L"Quaybreak.dmp";
        testsupport::WriteFile(report, "an older report");
        const std::wstring peer = MOVELO_WIDE_PEER;
        auto child = platform::CProcess::StartFile(peer, {peer, L"crash", L"crash", report.wstring(), c.how});
        ASSERT_NE(child, nullptr);
        ASSERT_TRUE(child->Wait(60000));
        EXPECT_EQ(static_cast<unsigned>(child->ExitCode()), c.exitCode);
        const std::string dump = testsupport::ReadFile(report);
        EXPECT_EQ(dump.substr(0, 4), "MDMP") << "a minidump's signature";
        EXPECT_GT(dump.size(), 1000u);
    }
}
#else
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace {

// Left out of UndefinedBehaviorSanitizer builds' checks: the fault itself is what is tested.
[[gnu::noinline, gnu::no_sanitize("undefined")]] void CrashOnPurpose(volatile int* target) {
    *target = 1;
}

}  // namespace

// A child installs the handler and crashes; the report holds the signal, a backtrace and the
// memory map, and the child still ends by that signal.
TEST(CrashReport, AFatalSignalWritesTheReportAndEndsTheProcess) {
    struct Case {
        int signal;
        const char* name;
    };
    for (const Case c : {Case{SIGSEGV, "SEGV"}, Case{SIGABRT, "ABRT"}}) {
        testsupport::ScratchDir dir;
        const std::filesystem::path report = dir / "state/Quaybreak_dmp.txt";
        testsupport::WriteFile(report, "an older report");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!platform::InstallCrashReportHandler(platform::Utf8ToWide(report.string()))) ::_exit(3);
            if (c.signal == SIGSEGV)
                CrashOnPurpose(nullptr);
            else
                std::abort();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        const std::string text = testsupport::ReadFile(report);
        EXPECT_NE(text.find("signal " + std::to_string(c.signal) + " (" + c.name + ")"), std::string::npos)
            << text;
        EXPECT_NE(text.find("backtrace:\n"), std::string::npos);
        EXPECT_NE(text.find("memory map:\n"), std::string::npos);
        EXPECT_NE(text.find("[stack]"), std::string::npos);
        EXPECT_EQ(text.find("an older report"), std::string::npos);
    }
}

// The handler's alternate stack: a thread's own (as the sanitizers' runtimes give every thread,
// and free when it ends) stays in place; a thread without one, or with one too small for the
// handler, gets the handler's. Either way a fault is still reported.
TEST(CrashReport, AThreadsOwnAlternateStackStaysAndOnlyAMissingOrSmallOneIsReplaced) {
    struct Case {
        const char* name;
        size_t ownBytes;  // 0: the thread has none
        bool kept;
    };
    for (const Case c :
         {Case{"none", 0, false}, Case{"small", 4096, false}, Case{"large", 128 * 1024, true}}) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDir dir;
        const std::filesystem::path report = dir / "state/Quaybreak_dmp.txt";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            static char own[128 * 1024];
            stack_t before{};
            before.ss_flags = SS_DISABLE;
            if (c.ownBytes > 0) {
                before.ss_sp = own;
                before.ss_size = c.ownBytes;
                before.ss_flags = 0;
            }
            if (::sigaltstack(&before, nullptr) != 0) ::_exit(4);
            if (!platform::InstallCrashReportHandler(platform::Utf8ToWide(report.string()))) ::_exit(3);
            stack_t after{};
            if (::sigaltstack(nullptr, &after) != 0 || (after.ss_flags & SS_DISABLE)) ::_exit(5);
            if ((after.ss_sp == own) != c.kept) ::_exit(6);
            CrashOnPurpose(nullptr);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
                                         << " (4: no own stack, 3: not installed, 5: no stack after, "
                                            "6: the own stack was wrongly kept or replaced)";
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);
        EXPECT_NE(testsupport::ReadFile(report).find("signal 11 (SEGV)"), std::string::npos);
    }
}

// A thread that installs the handler ends as any other: the runtime that gave it its alternate
// stack frees that stack at the thread's end (under AddressSanitizer, the child aborts there when
// the handler's own stack has taken its place).
TEST(CrashReport, AThreadThatInstalledTheHandlerEndsCleanly) {
    testsupport::ScratchDir dir;
    const std::wstring report = platform::Utf8ToWide((dir / "state/Quaybreak_dmp.txt").string());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool installed = false;
        std::thread worker([&] { installed = platform::InstallCrashReportHandler(report); });
        worker.join();
        ::_exit(installed ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif
