#include "platform/NamedMutex.h"

#include <sys/file.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/NamedObjectScope.h"
#include "platform/SharedObject.h"

namespace platform {
namespace {

// The object's bytes: a mark that it is a mutex of this kind, and whether a holder has it.
constexpr char kMagic[4] = {'M', 'T', 'X', '2'};
constexpr size_t kHeldOffset = sizeof kMagic;
constexpr size_t kObjectSize = kHeldOffset + 1;

bool HasMagic(const CSharedObject& object) {
    char magic[sizeof kMagic] = {};
    return object.Read(0, magic, sizeof magic) && std::memcmp(magic, kMagic, sizeof magic) == 0;
}

}  // namespace

CNamedMutex::CNamedMutex(std::unique_ptr<CSharedObject> object) : m_pObject(std::move(object)) {}

CNamedMutex::~CNamedMutex() = default;

std::unique_ptr<CNamedMutex> CNamedMutex::Create(const std::wstring& name) {
    auto object = CSharedObject::Create(SystemObjectName(NamedObjectKind::Mutex, name), kObjectSize);
    if (!object || !object->Write(0, kMagic, sizeof kMagic)) return nullptr;
    return std::unique_ptr<CNamedMutex>(new CNamedMutex(std::move(object)));
}

std::unique_ptr<CNamedMutex> CNamedMutex::Open(const std::wstring& name) {
    auto object = CSharedObject::Open(SystemObjectName(NamedObjectKind::Mutex, name), kObjectSize);
    if (!object || !HasMagic(*object)) return nullptr;
    return std::unique_ptr<CNamedMutex>(new CNamedMutex(std::move(object)));
}

CNamedMutex::LockResult CNamedMutex::Lock() {
    m_mtxThreads.lock();
    if (m_nDepth > 0) {  // taken again by its holder
        ++m_nDepth;
        return LockResult::Acquired;
    }
    int rc;
    do rc = ::flock(m_pObject->Descriptor(), LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        m_mtxThreads.unlock();
        return LockResult::Failed;
    }
    // The held mark outlives a holder that ended without Unlock; the system dropped its lock.
    uint8_t held = 0;
    const bool abandoned = m_pObject->Read(kHeldOffset, &held, 1) && held != 0;
    const uint8_t mark = 1;
    m_pObject->Write(kHeldOffset, &mark, 1);  // a shrunk object just loses the mark
    m_nDepth = 1;
    m_idOwner.store(std::this_thread::get_id());
    return abandoned ? LockResult::Abandoned : LockResult::Acquired;
}

void CNamedMutex::Unlock() {
    if (m_idOwner.load() != std::this_thread::get_id()) return;
    if (--m_nDepth == 0) {
        m_idOwner.store(std::thread::id());
        const uint8_t mark = 0;
        m_pObject->Write(kHeldOffset, &mark, 1);
        ::flock(m_pObject->Descriptor(), LOCK_UN);
    }
    m_mtxThreads.unlock();
}

}  // namespace platform
