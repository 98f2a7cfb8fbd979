// Named sections, events and mutexes and the instance guard on Windows, shared with a real second
// process (the peer program). The same promises as on Linux, with Windows's own rules where they
// differ: an object of a live process is never replaced, so Create fails while the name is in use.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "platform/InstanceGuard.h"
#include "platform/NamedEvent.h"
#include "platform/NamedMutex.h"
#include "platform/NamedObjectScope.h"
#include "platform/SharedSection.h"

using namespace platform;

namespace {

// Each test process has a scope of its own, so parallel tests never share an object.
class WindowsNamedObjects : public ::testing::Test {
protected:
    void SetUp() override {
        m_strScope = L"t" + std::to_wstring(::GetCurrentProcessId());
        m_strOldScope = SetNamedObjectScope(m_strScope);
    }
    void TearDown() override { SetNamedObjectScope(m_strOldScope); }

    // Starts the peer with the arguments; waits for it when asked. Returns its exit code, or -1.
    int RunPeer(const std::wstring& arguments, PROCESS_INFORMATION* keep = nullptr) {
        std::wstring line = L"\"" MOVELO_WIDE_PEER L"\" " + m_strScope + L" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process))
            return -1;
        ::CloseHandle(process.hThread);
        if (keep != nullptr) {
            *keep = process;
            return 0;
        }
        ::WaitForSingleObject(process.hProcess, 30000);
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        ::CloseHandle(process.hProcess);
        return static_cast<int>(code);
    }

    std::wstring m_strScope;
    std::wstring m_strOldScope;
};

}  // namespace

TEST_F(WindowsNamedObjects, SectionIsSharedByNameStartsZeroedAndIsNeverTakenOver) {
    auto section = CSharedSection::Create(L"Section", 4096);
    ASSERT_NE(section, nullptr);
    ASSERT_GE(section->Size(), 4096u);
    char first[16] = {1};
    ASSERT_TRUE(section->Read(0, first, sizeof first));
    EXPECT_EQ(std::string(first, sizeof first), std::string(16, '\0'));

    ASSERT_EQ(RunPeer(L"write Section hello"), 0);
    wchar_t text[5] = {};
    ASSERT_TRUE(section->Read(0, text, sizeof text));
    EXPECT_EQ(std::wstring(text, 5), L"hello");

    EXPECT_EQ(CSharedSection::Create(L"Section", 4096), nullptr) << "a live section is not replaced";
    EXPECT_EQ(CSharedSection::Open(L"Missing"), nullptr);
    EXPECT_FALSE(section->Write(section->Size() - 1, text, 2)) << "never grown";
    EXPECT_FALSE(section->Read(section->Size(), text, 1));
    section.reset();
    EXPECT_EQ(CSharedSection::Open(L"Section"), nullptr) << "gone with its last handle";
    EXPECT_NE(CSharedSection::Create(L"Section", 16), nullptr);
}

TEST_F(WindowsNamedObjects, EventWakesAcrossProcessesAndResetsOnWait) {
    auto event = CNamedEvent::Create(L"Event");
    ASSERT_NE(event, nullptr);
    EXPECT_FALSE(event->Wait(0));
    ASSERT_EQ(RunPeer(L"set Event"), 0);
    EXPECT_TRUE(event->Wait(10000));
    EXPECT_FALSE(event->Wait(0)) << "the wait took the signal";
    EXPECT_EQ(RunPeer(L"set Missing"), 1);
    EXPECT_EQ(CNamedEvent::Create(L"Event"), nullptr);
}

TEST_F(WindowsNamedObjects, MutexLeftByADeadOwnerIsAbandonedAndKeepsOtherThreadsOut) {
    auto mutex = CNamedMutex::Create(L"Mutex");
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(RunPeer(L"abandon Mutex"), 0);
    EXPECT_EQ(mutex->Lock(), CNamedMutex::LockResult::Abandoned);
    EXPECT_EQ(mutex->Lock(), CNamedMutex::LockResult::Acquired) << "taken again by its holder";

    auto other = CNamedMutex::Open(L"Mutex");
    ASSERT_NE(other, nullptr);
    bool taken = false;
    std::thread thread([&] {
        other->Unlock();  // not its to release: changes nothing
        taken = other->Lock() != CNamedMutex::LockResult::Failed;
        other->Unlock();
    });
    ::Sleep(100);
    mutex->Unlock();
    EXPECT_FALSE(taken) << "still held once";
    mutex->Unlock();
    thread.join();
    EXPECT_TRUE(taken);
}

TEST_F(WindowsNamedObjects, TheInstanceGuardIsHeldByOneProcessUntilItEnds) {
    const std::wstring name = L"MoveloGuard" + m_strScope;
    auto ready = CNamedEvent::Create(L"Ready");
    auto release = CNamedEvent::Create(L"Release");
    ASSERT_TRUE(ready && release);
    PROCESS_INFORMATION peer{};
    ASSERT_EQ(RunPeer(L"guard " + name + L" Ready Release", &peer), 0);
    ASSERT_TRUE(ready->Wait(30000));
    EXPECT_EQ(CInstanceGuard::TryAcquire(L"", name), nullptr);
    EXPECT_NE(CInstanceGuard::TryAcquire(L"", name + L"Other"), nullptr);
    release->Set();
    ::WaitForSingleObject(peer.hProcess, 30000);
    DWORD code = 1;
    ::GetExitCodeProcess(peer.hProcess, &code);
    ::CloseHandle(peer.hProcess);
    EXPECT_EQ(code, 0u) << "the peer held the guard";
    auto mine = CInstanceGuard::TryAcquire(L"", name);
    EXPECT_NE(mine, nullptr);
    EXPECT_EQ(CInstanceGuard::TryAcquire(L"", name), nullptr) << "a second take in one process fails too";
    EXPECT_EQ(CInstanceGuard::TryAcquire(L"", L"a\\b"), nullptr);
}
