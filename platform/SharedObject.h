#pragma once
// The common ground of the named section, event and mutex: a named piece of shared memory that
// only its user can reach. Used by those three classes; callers use them, not this.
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
    ~CSharedObject();  // unmaps; the creator also removes the name
    CSharedObject(const CSharedObject&) = delete;
    CSharedObject& operator=(const CSharedObject&) = delete;

    // `systemName` as SystemObjectName builds it. Null on failure (empty name, size 0, no memory).
    static std::unique_ptr<CSharedObject> Create(const std::string& systemName, size_t size);
    // Null when missing, not ours, open to others, or smaller than `minSize`.
    static std::unique_ptr<CSharedObject> Open(const std::string& systemName, size_t minSize);

    uint8_t* View() const { return m_pView; }
    size_t Size() const { return m_nSize; }

private:
    CSharedObject(std::string systemName, uint8_t* view, size_t size, bool creator)
        : m_strName(std::move(systemName)), m_pView(view), m_nSize(size), m_bCreator(creator) {}

    std::string m_strName;
    uint8_t* m_pView;
    size_t m_nSize;
    bool m_bCreator;
};

}  // namespace platform
