#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

    // The byte at `offset`, or -1 when the section does not hold it.
    static int ByteAt(const CSharedSection& section, size_t offset) {
        uint8_t byte = 0;
        return section.Read(offset, &byte, 1) ? byte : -1;
    }

    // Shrinks the named object to `size` bytes from another process, as any process of this user
    // may; the child's exit status is that of ftruncate (0 when it shrank the object).
    static int ShrinkFromAnotherProcess(NamedObjectKind kind, const std::wstring& name, off_t size) {
        const std::string path = "/dev/shm" + SystemObjectName(kind, name);
        return InChild([&] {
            const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            return fd >= 0 && ::ftruncate(fd, size) == 0 ? 0 : 1;
        });
    }

    std::wstring m_strOldScope;
};

}  // namespace

TEST_F(NamedObjects, SectionIsSharedByNameAndStartsZeroed) {
    auto section = CSharedSection::Create(L"Section", 65536);
    ASSERT_TRUE(section);
    EXPECT_EQ(section->Size(), 65536u);
    EXPECT_EQ(ByteAt(*section, 65535), 0);
    const uint8_t answer = 42;
    ASSERT_TRUE(section->Write(100, &answer, 1));

    // Another process sees the bytes and writes back.
    EXPECT_EQ(InChild([] {
                  auto other = CSharedSection::Open(L"Section");
                  if (!other || other->Size() != 65536 || ByteAt(*other, 100) != 42) return 1;
                  const uint8_t seven = 7;
                  return other->Write(101, &seven, 1) ? 0 : 1;
              }),
              0);
    EXPECT_EQ(ByteAt(*section, 101), 7);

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
    EXPECT_EQ(ByteAt(*fresh, 0), 0);  // a new object, not the leftover's bytes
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
                  // Kept open until the end, as in a process that dies holding it.
                  CNamedMutex* other = CNamedMutex::Open(L"Mutex").release();
                  return other && other->Lock() == CNamedMutex::LockResult::Acquired ? 0 : 1;
              }),
              0);
    EXPECT_EQ(mutex->Lock(), CNamedMutex::LockResult::Abandoned);
    mutex->Unlock();
    EXPECT_EQ(mutex->Lock(), CNamedMutex::LockResult::Acquired);  // usable again afterwards
    mutex->Unlock();
}

TEST_F(NamedObjects, MutexKeepsOutOtherProcessesAndOtherThreadsUntilUnlocked) {
    auto mutex = CNamedMutex::Create(L"Turns");
    auto section = CSharedSection::Create(L"Turns", 16);
    ASSERT_TRUE(mutex && section);
    ASSERT_EQ(mutex->Lock(), CNamedMutex::LockResult::Acquired);
    // Whoever gets the mutex after us must find what we wrote before giving it back.
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto other = CNamedMutex::Open(L"Turns");
        auto shared = CSharedSection::Open(L"Turns");
        if (!other || !shared || other->Lock() != CNamedMutex::LockResult::Acquired) ::_exit(2);
        const int status = ByteAt(*shared, 0) == 1 ? 0 : 1;
        other->Unlock();
        ::_exit(status);
    }
    std::thread thread([&] {
        if (mutex->Lock() != CNamedMutex::LockResult::Acquired) return;
        uint8_t byte = ByteAt(*section, 1) == 1 ? 2 : 3;
        section->Write(2, &byte, 1);
        mutex->Unlock();
    });
    std::thread([&] { mutex->Unlock(); }).join();  // not the holder: ignored
    const uint8_t one = 1;
    ASSERT_TRUE(section->Write(0, &one, 1));
    ASSERT_TRUE(section->Write(1, &one, 1));
    mutex->Unlock();
    thread.join();
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ByteAt(*section, 2), 2);
}

TEST_F(NamedObjects, ObjectsShrunkByAnotherProcessFailOrGoOnButNeverKillTheHolder) {
    // A section shrunk under us: reads and writes of what is gone fail, and nothing grows it back.
    const off_t sizes[] = {0, 1, 100, 4095};
    for (off_t size : sizes) {
        auto section = CSharedSection::Create(L"Shrunk", 4096);
        ASSERT_TRUE(section);
        ASSERT_EQ(ShrinkFromAnotherProcess(NamedObjectKind::Section, L"Shrunk", size), 0);
        EXPECT_EQ(section->Size(), static_cast<size_t>(size));
        EXPECT_EQ(ByteAt(*section, 0), size > 0 ? 0 : -1) << size;
        EXPECT_EQ(ByteAt(*section, 4095), -1) << size;
        std::vector<uint8_t> block(static_cast<size_t>(size) + 1);
        EXPECT_FALSE(section->Read(0, block.data(), block.size())) << size << ": one byte past the end";
        EXPECT_TRUE(section->Read(0, block.data(), block.size() - 1)) << size;
        EXPECT_FALSE(section->Write(static_cast<size_t>(size), block.data(), 1)) << size;
        EXPECT_FALSE(section->Write(SIZE_MAX, block.data(), 1)) << size;
        EXPECT_EQ(section->Size(), static_cast<size_t>(size)) << size;
        if (size > 0) {
            EXPECT_TRUE(section->Write(0, block.data(), 1)) << size;
        }
    }

    // A mutex shrunk under its holders still locks; the events cannot be shrunk at all.
    auto mutex = CNamedMutex::Create(L"Shrunk");
    auto event = CNamedEvent::Create(L"Shrunk");
    ASSERT_TRUE(mutex && event);
    ASSERT_EQ(mutex->Lock(), CNamedMutex::LockResult::Acquired);
    EXPECT_EQ(ShrinkFromAnotherProcess(NamedObjectKind::Mutex, L"Shrunk", 0), 0);
    EXPECT_NE(ShrinkFromAnotherProcess(NamedObjectKind::Event, L"Shrunk", 0), 0);
    mutex->Unlock();
    EXPECT_EQ(mutex->Lock(), CNamedMutex::LockResult::Acquired);
    mutex->Unlock();
    EXPECT_TRUE(event->Set());
    EXPECT_TRUE(event->Wait(0));
}
