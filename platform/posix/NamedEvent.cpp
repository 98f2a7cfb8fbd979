/*
 * Signals between processes through a shared pipe object named after the event. Set writes one
 * byte, and Wait polls the pipe and drains every byte waiting in it. So several Sets before a Wait
 * count as one, and a signal wakes only the waiter that reads it first.
 */
#include "platform/NamedEvent.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/NamedObjectScope.h"
#include "platform/SharedObject.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Takes every pending signal; true when there was one.
bool Drain(int fd) {
    // Reading stops at an empty pipe (EAGAIN), at the end of the pipe, or on an error; taken tells
    // whether anything was read before that.
    bool taken = false;
    char bytes[64];
    for (;;) {
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n > 0) {
            taken = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return taken;  // EAGAIN: empty now
    }
}

}  // namespace

CNamedEvent::CNamedEvent(std::unique_ptr<CSharedObject> object) : m_pObject(std::move(object)) {}

CNamedEvent::~CNamedEvent() = default;

std::unique_ptr<CNamedEvent> CNamedEvent::Create(const std::wstring& name) {
    auto object = CSharedObject::CreatePipe(SystemObjectName(NamedObjectKind::Event, name));
    if (!object) return nullptr;
    return std::unique_ptr<CNamedEvent>(new CNamedEvent(std::move(object)));
}

std::unique_ptr<CNamedEvent> CNamedEvent::Open(const std::wstring& name) {
    auto object = CSharedObject::OpenPipe(SystemObjectName(NamedObjectKind::Event, name));
    if (!object) return nullptr;
    return std::unique_ptr<CNamedEvent>(new CNamedEvent(std::move(object)));
}

bool CNamedEvent::Set() {
    const char signal = 1;
    for (;;) {
        const ssize_t n = ::write(m_pObject->Descriptor(), &signal, 1);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        // A full pipe still counts as set: the waiters will find bytes in it.
        return n < 0 && errno == EAGAIN;  // a full pipe is signalled many times over
    }
}

bool CNamedEvent::Wait(unsigned timeoutMs) {
    const int fd = m_pObject->Descriptor();
    // The deadline is fixed once, so an interrupted poll that is retried does not stretch the
    // timeout.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // -1 makes poll wait with no limit.
        int waitMs = -1;
        if (timeoutMs != kWaitInfinite) {
            // Rounding up keeps a remainder under a millisecond from becoming 0 and ending the
            // wait early: 0.4 ms left waits 1 ms.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            waitMs = left > 0 ? static_cast<int>(left) : 0;
        }
        pollfd entry{fd, POLLIN, 0};
        const int rc = ::poll(&entry, 1, waitMs);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) return false;
        // Readable, and at least one byte was taken: the event was signalled.
        if (rc > 0 && Drain(fd)) return true;
        // An error or invalid descriptor on the pipe ends the wait as a failure.
        if (rc > 0 && (entry.revents & (POLLERR | POLLNVAL)) != 0) return false;
        // Nothing, or another waiter took the signal first: wait on while time is left.
        if (rc == 0 || waitMs == 0) return false;
    }
}

}  // namespace platform
