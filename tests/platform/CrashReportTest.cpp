#include "platform/CrashReport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/TextConv.h"
#include "support/ScratchDir.h"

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
        EXPECT_NE(text.find("signal " + std::to_string(c.signal) + " (" + c.name + ")"), std::string::npos) << text;
        EXPECT_NE(text.find("backtrace:\n"), std::string::npos);
        EXPECT_NE(text.find("memory map:\n"), std::string::npos);
        EXPECT_NE(text.find("[stack]"), std::string::npos);
        EXPECT_EQ(text.find("an older report"), std::string::npos);
    }
}
