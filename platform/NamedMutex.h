#pragma once
// A named mutex shared between processes of one user (in the current named-object scope). Like a
// Windows mutex it may be taken again by the thread that holds it, and an owner that ended while
// holding it leaves it "abandoned": the next Lock gets it and says so. Lock and Unlock may be
// called from any thread; a thread unlocks only what it locked (Unlock by another does nothing).
//
// The lock is the system's file lock on the named object, which the system drops when its holder
// ends; no lock state lives in shared memory, so another process that shrinks the object cannot
// break it. Two handles of one name are two holders, also within one thread.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class CSharedObject;

class CNamedMutex {
public:
    enum class LockResult { Acquired, Abandoned, Failed };

    ~CNamedMutex();
    CNamedMutex(const CNamedMutex&) = delete;
    CNamedMutex& operator=(const CNamedMutex&) = delete;

    // A fresh mutex that nobody holds (a leftover of the same name is replaced). Null on failure.
    static std::unique_ptr<CNamedMutex> Create(const std::wstring& name);
    // A mutex that a process of this user created. Null when there is none.
    static std::unique_ptr<CNamedMutex> Open(const std::wstring& name);

    // Waits without limit. Acquired and Abandoned both mean the caller now holds the mutex.
    LockResult Lock();
    void Unlock();

private:
    explicit CNamedMutex(std::unique_ptr<CSharedObject> object);

    std::unique_ptr<CSharedObject> m_pObject;
    // The threads of this process take turns here; the file lock is between processes.
    std::recursive_mutex m_mtxThreads;
    std::atomic<std::thread::id> m_idOwner{};
    int m_nDepth = 0;  // under m_mtxThreads
};

}  // namespace platform
