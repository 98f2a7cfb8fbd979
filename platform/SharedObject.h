#pragma once
// The common ground of the named section, event and mutex. Used by those three classes; callers
// use them, not this.
//
// On Windows: a named section (a file mapping backed by the paging file, mapped once: nobody can
// shrink a section), event or mutex of the session, through its handle. Create fails when the
// name exists, since an object of another live process is not ours to take over. What Create
// makes is open to this token user alone (PrivateObjectSddl), and when elevated carries a high
// mandatory label, so the user's unelevated programs cannot open it.
//
// On Linux: a named object in the shared-memory folder that only its user can reach, used through
// its descriptor.
//
// Nothing is mapped into memory. Any process of the same user can shrink a shared-memory object
// with ftruncate, and touching a mapping past the new end kills the toucher (SIGBUS); a read or
// write through the descriptor only comes up short, which the caller sees as a failure.
//
// Create always makes a fresh object: a stale one of the same name (left by a crashed process) is
// removed first, and when it cannot be removed (it belongs to someone else) creation fails rather
// than trusting it. Open accepts only an object of this user that nobody else can read or write.
// One thread at a time per instance.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class CSharedObject {
public:
    ~CSharedObject();  // closes; the creator also removes the name
    CSharedObject(const CSharedObject&) = delete;
    CSharedObject& operator=(const CSharedObject&) = delete;

    // `systemName` as SystemObjectName builds it. A memory object of `size` zero bytes. Null on
    // failure (empty name, size 0, no memory).
    static std::unique_ptr<CSharedObject> Create(const std::string& systemName, size_t size);
    // Null when missing, no memory object, not ours, open to others, or smaller than `minSize`.
    static std::unique_ptr<CSharedObject> Open(const std::string& systemName, size_t minSize);
#ifdef _WIN32
    // An automatic-reset event, not signalled; a mutex nobody holds.
    static std::unique_ptr<CSharedObject> MakeEvent(const std::string& systemName);
    static std::unique_ptr<CSharedObject> FindEvent(const std::string& systemName);
    static std::unique_ptr<CSharedObject> MakeMutex(const std::string& systemName);
    static std::unique_ptr<CSharedObject> FindMutex(const std::string& systemName);

    void* Handle() const {
        return m_handle;
    }
#else
    // A first-in-first-out pipe of that name, opened for reading and writing without blocking.
    static std::unique_ptr<CSharedObject> CreatePipe(const std::string& systemName);
    // Null when missing, no pipe, not ours, or open to others.
    static std::unique_ptr<CSharedObject> OpenPipe(const std::string& systemName);

    int Descriptor() const {
        return m_fd;
    }
#endif
    // The size the object has now (0 when it cannot be known).
    size_t Size() const;
    // Reads `length` bytes at `offset` of a memory object. False when it does not hold them all
    // now (`out` then holds no meaning).
    bool Read(size_t offset, void* out, size_t length) const;
    // Writes `length` bytes at `offset` of a memory object. False when it does not hold that range
    // now (it is never grown) or the write fails.
    bool Write(size_t offset, const void* data, size_t length);

private:
#ifdef _WIN32
    CSharedObject(void* handle, void* view, size_t size) : m_handle(handle), m_view(view), m_size(size) {}

    void* m_handle;
    void* m_view;  // sections only
    size_t m_size;
#else
    CSharedObject(std::string systemName, int fd, bool creator, bool pipe)
        : m_strName(std::move(systemName)), m_fd(fd), m_bCreator(creator), m_bPipe(pipe) {}

    std::string m_strName;
    int m_fd;
    bool m_bCreator;
    bool m_bPipe;
#endif
};

}  // namespace platform
