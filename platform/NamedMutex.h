#pragma once
// A named mutex shared between processes of one user (in the current named-object scope). Like a
// Windows mutex it may be taken again by the thread that holds it, and an owner that ended while
// holding it leaves it "abandoned": the next Lock gets it and says so. Lock and Unlock may be
// called from any thread; a thread unlocks only what it locked.
#include <memory>
#include <string>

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
};

}  // namespace platform
