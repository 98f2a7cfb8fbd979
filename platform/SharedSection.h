#pragma once
// A named section of shared memory, readable and writable, that another process of the same
// user can open by its name (in the current named-object scope, see NamedObjectScope.h).
// Made fresh by its creator and only for this user; removed by name when the creator ends.
// One thread at a time per instance; the memory itself is shared, so callers guard it.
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

    // A new zero-filled section of `size` bytes, mapped whole. A leftover of the same name is
    // replaced. Null when the name is unusable or the system refuses.
    static std::unique_ptr<CSharedSection> Create(const std::wstring& name, size_t size);
    // An existing section made by this user and closed to others, mapped whole. Null otherwise.
    static std::unique_ptr<CSharedSection> Open(const std::wstring& name);

    uint8_t* View() const;
    // The size of the mapped region in bytes.
    size_t Size() const;

private:
    explicit CSharedSection(std::unique_ptr<CSharedObject> object);
    std::unique_ptr<CSharedObject> m_pObject;
};

}  // namespace platform
