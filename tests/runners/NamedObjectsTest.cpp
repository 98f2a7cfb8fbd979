#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/NamedEvent.h"
#include "platform/NamedMutex.h"
#include "platform/NamedObjectScope.h"
#include "platform/SharedSection.h"

using namespace platform;

namespace {

// Each test process has a scope of its own, so parallel tests never share an object.
class NamedObjects : public ::testing::Test {
protected:
    void SetUp() override { m_strOldScope = SetNamedObjectScope(L"t" + std::to_wstring(::getpid())); }
    void TearDown() override { SetNamedObjectScope(m_strOldScope); }

    // Runs `body` in a forked child and returns its exit status (the child never returns).
    template <typename Fn>
    static int InChild(Fn body) {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(body());
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::wstring m_strOldScope;
};

}  // namespace

TEST_F(NamedObjects, SectionIsSharedByNameAndStartsZeroed) {
    auto section = CSharedSection::Create(L"Section", 65536);
    ASSERT_TRUE(section);
    EXPECT_EQ(section->Size(), 65536u);
    EXPECT_EQ(section->View()[65535], 0);
    section->View()[100] = 42;

    // Another process sees the bytes and writes back.
    EXPECT_EQ(InChild([] {
                  auto other = CSharedSection::Open(L"Section");
                  if (!other || other->Size() != 65536 || other->View()[100] != 42) return 1;
                  other->View()[101] = 7;
                  return 0;
              }),
              0);
    EXPECT_EQ(section->View()[101], 7);

    // Another scope is another namespace; an unusable name gives nothing.
    const std::wstring scope = SetNamedObjectScope(L"elsewhere");
    EXPECT_FALSE(CSharedSection::Open(L"Section"));
    SetNamedObjectScope(scope);
    EXPECT_FALSE(CSharedSection::Create(L"a/b", 16));
    EXPECT_FALSE(CSharedSection::Create(L"", 16));
    EXPECT_FALSE(CSharedSection::Open(L"Missing"));
}

TEST_F(NamedObjects, CreationReplacesALeftoverAndOpenRefusesObjectsOpenToOthers) {
    // A leftover that others may write: created by hand under the section's system name.
    const std::string name = SystemObjectName(NamedObjectKind::Section, L"Stale");
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 4096), 0);
    ASSERT_EQ(::fchmod(fd, 0666), 0);
    void* view = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(view, MAP_FAILED);
    std::memset(view, 0xAB, 4096);
    EXPECT_FALSE(CSharedSection::Open(L"Stale"));  // open to others: not trusted

    auto fresh = CSharedSection::Create(L"Stale", 1024);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->View()[0], 0);  // a new object, not the leftover's bytes
    EXPECT_EQ(static_cast<uint8_t*>(view)[0], 0xAB);
    auto opened = CSharedSection::Open(L"Stale");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Size(), 1024u);
    ::munmap(view, 4096);
    ::close(fd);

    fresh.reset();  // the creator removes the name
    EXPECT_FALSE(CSharedSection::Open(L"Stale"));
}

TEST_F(NamedObjects, EventResetsOnWaitAndWakesAnotherProcess) {
    auto event = CNamedEvent::Create(L"Event");
    ASSERT_TRUE(event);
    EXPECT_FALSE(event->Wait(0));
    EXPECT_TRUE(event->Set());
    EXPECT_TRUE(event->Set());  // set twice before a wait: one signal
    EXPECT_TRUE(event->Wait(0));
    EXPECT_FALSE(event->Wait(20));

    EXPECT_EQ(InChild([] {
                  auto other = CNamedEvent::Open(L"Event");
                  return other && other->Set() ? 0 : 1;
              }),
              0);
    EXPECT_TRUE(event->Wait(10000));
    EXPECT_FALSE(CNamedEvent::Open(L"NoSuchEvent"));
}

TEST_F(NamedObjects, MutexLeftByADeadOwnerCountsAsAcquired) {
    auto mutex = CNamedMutex::Create(L"Mutex");
    ASSERT_TRUE(mutex);
    EXPECT_EQ(mutex->Lock(), CNamedMutex::LockResult::Acquired);
    EXPECT_EQ(mutex->Lock(), CNamedMutex::LockResult::Acquired);  // taken again by its holder
    mutex->Unlock();
    mutex->Unlock();

    // The child takes the mutex and ends without giving it back.
    EXPECT_EQ(InChild([] {
                  // Kept mapped until the end, as in a process that dies holding it.
                  CNamedMutex* other = CNamedMutex::Open(L"Mutex").release();
                  return other && other->Lock() == CNamedMutex::LockResult::Acquired ? 0 : 1;
              }),
              0);
    EXPECT_EQ(mutex->Lock(), CNamedMutex::LockResult::Abandoned);
    mutex->Unlock();
    EXPECT_EQ(mutex->Lock(), CNamedMutex::LockResult::Acquired);  // usable again afterwards
    mutex->Unlock();
}
