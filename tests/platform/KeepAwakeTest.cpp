// The sleep and log-off hold during a download or a setup: held while the object lives, released
// when it goes, and both said in the log. On Windows the thread's execution state is read back;
// Wine accepts no log-off reason, so there the log says it was refused (what Windows does with
// the reason at log-off is not seen here).
#include <gtest/gtest.h>

#include <string>

#include "platform/FilePath.h"
#include "platform/InstallLog.h"
#include "platform/KeepAwake.h"
#include "platform/TextConv.h"
#include "support/ScratchDir.h"
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::string LogText() {
    return testsupport::ReadFile(platform::ToPath(platform::InstallLogPath()));
}

#ifdef _WIN32
// The thread's execution state, read without changing it (a call without ES_CONTINUOUS).
EXECUTION_STATE CurrentState() {
    return ::SetThreadExecutionState(0);
}
#endif

}  // namespace

TEST(KeepAwake, HeldWhileTheStepRunsReleasedAfterAndLogged) {
    testsupport::ScratchDir dir;
    ASSERT_TRUE(platform::OpenInstallLog(platform::FromPath(dir.Path() / "logs")));
    void* window = nullptr;
#ifdef _WIN32
    HWND hWnd = ::CreateWindowExW(0, L"STATIC", L"step", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(hWnd, nullptr);
    window = hWnd;
#endif
    {
        platform::CKeepAwake hold(L"Installing Vantorel Movelo \u2013 J\u00fcrgen", window);
        const std::string during = LogText();
        EXPECT_NE(during.find("Installing Vantorel Movelo \xE2\x80\x93 J\xC3\xBCrgen"), std::string::npos)
            << during;
        EXPECT_EQ(during.find("released"), std::string::npos);
#ifdef _WIN32
        EXPECT_TRUE(hold.HoldsSleep());
        EXPECT_NE(during.find("sleep held off"), std::string::npos) << during;
        EXPECT_NE(during.find(hold.HoldsLogoff() ? "log-off held off" : "log-off not held off (refused)"),
                  std::string::npos)
            << during;
        const EXECUTION_STATE state = CurrentState();
        EXPECT_EQ(state & (ES_CONTINUOUS | ES_SYSTEM_REQUIRED),
                  static_cast<EXECUTION_STATE>(ES_CONTINUOUS | ES_SYSTEM_REQUIRED));
#else
        EXPECT_FALSE(hold.HoldsSleep());
        EXPECT_NE(during.find("not held off on this system"), std::string::npos) << during;
#endif
    }
    const std::string after = LogText();
#ifdef _WIN32
    EXPECT_EQ(CurrentState() & ES_SYSTEM_REQUIRED, 0u);
    EXPECT_NE(after.find("sleep and log-off released"), std::string::npos) << after;
    // Without a window only sleep is held off.
    {
        platform::CKeepAwake hold(L"Downloading", nullptr);
        EXPECT_FALSE(hold.HoldsLogoff());
        EXPECT_NE(LogText().find("log-off not held off (no window) (Downloading)"), std::string::npos);
    }
    ::DestroyWindow(hWnd);
#endif
    platform::CloseInstallLog();
}
