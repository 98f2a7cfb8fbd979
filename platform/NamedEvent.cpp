/*
 * Builds the event on a shared memory block that holds a ready marker and a process-shared POSIX
 * semaphore. Create places and initialises the block and writes the marker last; Open accepts only
 * a block whose marker is set. Set skips the post when the count is already positive, and a
 * successful Wait takes one signal and then drains any others.
 */
#include "platform/NamedEvent.h"

#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <new>

#include "platform/NamedObjectScope.h"
#include "platform/SharedObject.h"

namespace platform {
namespace {

constexpr uint32_t kReady = 0x45565431;  // "EVT1"

// The event's memory: a process-shared semaphore that counts pending signals.
struct EventBlock {
    std::atomic<uint32_t> nReady;
    sem_t sem;
};

EventBlock* Block(const CSharedObject& object) {
    return reinterpret_cast<EventBlock*>(object.View());
}

timespec DeadlineAfter(unsigned ms) {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += ms / 1000;
    // Example: now 5.6 s and ms 1500 give tv_sec +1 and tv_nsec 1.1e9, which the carry turns into
    // tv_sec +2 and 0.1e9.
    ts.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000L;
    }
    return ts;
}

}  // namespace

CNamedEvent::CNamedEvent(std::unique_ptr<CSharedObject> object) : m_pObject(std::move(object)) {}

CNamedEvent::~CNamedEvent() = default;

std::unique_ptr<CNamedEvent> CNamedEvent::Create(const std::wstring& name) {
    auto object = CSharedObject::Create(SystemObjectName(NamedObjectKind::Event, name), sizeof(EventBlock));
    if (!object) return nullptr;
    EventBlock* block = new (object->View()) EventBlock;
    // pshared 1 lets threads of other processes use the semaphore; it starts at 0, not signalled.
    if (::sem_init(&block->sem, 1, 0) != 0) return nullptr;
    // The release store follows sem_init, so an Open that sees the marker with its acquire load
    // also sees the initialised semaphore.
    block->nReady.store(kReady, std::memory_order_release);
    return std::unique_ptr<CNamedEvent>(new CNamedEvent(std::move(object)));
}

std::unique_ptr<CNamedEvent> CNamedEvent::Open(const std::wstring& name) {
    auto object = CSharedObject::Open(SystemObjectName(NamedObjectKind::Event, name), sizeof(EventBlock));
    if (!object || Block(*object)->nReady.load(std::memory_order_acquire) != kReady) return nullptr;
    return std::unique_ptr<CNamedEvent>(new CNamedEvent(std::move(object)));
}

bool CNamedEvent::Set() {
    sem_t* sem = &Block(*m_pObject)->sem;
    int pending = 0;
    if (::sem_getvalue(sem, &pending) == 0 && pending > 0) return true;  // already signalled
    return ::sem_post(sem) == 0;
}

bool CNamedEvent::Wait(unsigned timeoutMs) {
    sem_t* sem = &Block(*m_pObject)->sem;
    int rc;
    if (timeoutMs == kWaitInfinite) {
        do rc = ::sem_wait(sem);
        while (rc != 0 && errno == EINTR);
    } else {
        const timespec deadline = DeadlineAfter(timeoutMs);
        do rc = ::sem_clockwait(sem, CLOCK_MONOTONIC, &deadline);
        while (rc != 0 && errno == EINTR);
    }
    // A time-out or other error returns before the drain, leaving any pending signals in place.
    if (rc != 0) return false;
    // Signals that raced in before this wait count as one: the event is reset now.
    while (::sem_trywait(sem) == 0) {
    }
    return true;
}

}  // namespace platform
