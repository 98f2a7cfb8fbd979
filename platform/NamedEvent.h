#pragma once
// A named automatic-reset event shared between processes of one user (in the current named-object
// scope): Set signals it, and one successful Wait takes the signal back, however often it was set
// before. Set and Wait may be called from any thread of any process that holds it.
//
// The event is a named pipe (a signal is a byte in it), not memory: another process of the same
// user cannot shrink it away under a waiter, and at worst steals or adds a signal.
#include <memory>
#include <string>

namespace platform {

class CSharedObject;

inline constexpr unsigned kWaitInfinite = 0xFFFFFFFFu;

class CNamedEvent {
public:
    ~CNamedEvent();
    CNamedEvent(const CNamedEvent&) = delete;
    CNamedEvent& operator=(const CNamedEvent&) = delete;

    // A fresh event, not signalled (a leftover of the same name is replaced). Null on failure.
    static std::unique_ptr<CNamedEvent> Create(const std::wstring& name);
    // An event that a process of this user created. Null when there is none.
    static std::unique_ptr<CNamedEvent> Open(const std::wstring& name);

    // False only when the system refuses.
    bool Set();
    // True when the event was signalled within `timeoutMs` (kWaitInfinite: no limit); the wait
    // resets it. False on time-out.
    bool Wait(unsigned timeoutMs);

private:
    explicit CNamedEvent(std::unique_ptr<CSharedObject> object);
    std::unique_ptr<CSharedObject> m_pObject;
};

}  // namespace platform
