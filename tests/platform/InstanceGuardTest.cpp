#include <gtest/gtest.h>

#include "platform/InstanceGuard.h"
#include "platform/TextConv.h"
#include "support/ScratchDir.h"

using platform::CInstanceGuard;

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// (Windows: WindowsNamedObjectsTest holds the guard in a second program.)
// A child process takes the guard and waits; the parent sees it held until the child exits.
TEST(InstanceGuard, HeldByAnotherProcessUntilItEnds) {
    testsupport::ScratchDir dir;
    const std::wstring folder = platform::Utf8ToWide(dir.Path().string());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto guard = CInstanceGuard::TryAcquire(folder, L"QuaySetupApp");
        const char ok = guard ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, '1');
    EXPECT_EQ(CInstanceGuard::TryAcquire(folder, L"QuaySetupApp"), nullptr);
    EXPECT_NE(CInstanceGuard::TryAcquire(folder, L"OtherName"), nullptr);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    auto mine = CInstanceGuard::TryAcquire(folder, L"QuaySetupApp");
    EXPECT_NE(mine, nullptr);
    // Held by this process now: a second take in the same process fails too.
    EXPECT_EQ(CInstanceGuard::TryAcquire(folder, L"QuaySetupApp"), nullptr);
    ::close(ready[0]);
    ::close(ready[1]);
}

#endif

// Linux keeps the guard as a lock file in the folder, Windows as a named mapping in the session's
// namespace: either way a name may not reach outside its place.
TEST(InstanceGuard, NamesThatLeaveTheirPlaceAreRefused) {
    testsupport::ScratchDir dir;
    const std::wstring folder = platform::Utf8ToWide(dir.Path().string());
#ifdef _WIN32
    const std::wstring refused[] = {L"..\\escape", L"Global\\QuaySetupApp", L""};
#else
    const std::wstring refused[] = {L"../escape", L"sub/QuaySetupApp", L""};
#endif
    for (const std::wstring& name : refused) EXPECT_EQ(CInstanceGuard::TryAcquire(folder, name), nullptr);
    EXPECT_NE(CInstanceGuard::TryAcquire(folder, L"QuaySetupApp"), nullptr);
}
