#pragma once
// A named section of shared memory, readable and writable, that another process of the same
// user can open by its name (in the current named-object scope, see NamedObjectScope.h).
// Made fresh by its creator and only for this user; removed by name when the creator ends.
//
// The bytes are read and written by copy, never through a view: another process of the same user
// may shrink the section at any time, and then Read and Write say so instead of the process
// dying. One thread at a time per instance; the memory itself is shared, so callers guard it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class CSharedObject;

class CSharedSection {
public:
    ~CSharedSection();
    CSharedSection(const CSharedSection&) = delete;
    CSharedSection& operator=(const CSharedSection&) = delete;

    // A new zero-filled section of `size` bytes. A leftover of the same name is replaced. Null
    // when the name is unusable or the system refuses.
    static std::unique_ptr<CSharedSection> Create(const std::wstring& name, size_t size);
    // An existing section made by this user and closed to others. Null otherwise.
    static std::unique_ptr<CSharedSection> Open(const std::wstring& name);

    // The size in bytes it has now.
    size_t Size() const;
    // Copies `length` bytes at `offset` into `out`. False when the section does not hold them all.
    bool Read(size_t offset, void* out, size_t length) const;
    // Copies `length` bytes to `offset`. False when the section does not hold that range; it is
    // never grown.
    bool Write(size_t offset, const void* data, size_t length);

private:
    explicit CSharedSection(std::unique_ptr<CSharedObject> object);
    std::unique_ptr<CSharedObject> m_pObject;
};

}  // namespace platform
