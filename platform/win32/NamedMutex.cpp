#include "platform/NamedMutex.h"

#include <windows.h>

#include "platform/NamedObjectScope.h"
#include "platform/SharedObject.h"

namespace platform {

// A Windows mutex is all the header promises on its own: taken again by its holder, abandoned
// when its holder ends, released only by its holder. The thread bookkeeping of the class is for
// the file lock of other systems and stays unused here.
CNamedMutex::CNamedMutex(std::unique_ptr<CSharedObject> object) : m_pObject(std::move(object)) {}

CNamedMutex::~CNamedMutex() = default;

std::unique_ptr<CNamedMutex> CNamedMutex::Create(const std::wstring& name) {
    auto object = CSharedObject::MakeMutex(SystemObjectName(NamedObjectKind::Mutex, name));
    if (!object) return nullptr;
    return std::unique_ptr<CNamedMutex>(new CNamedMutex(std::move(object)));
}

std::unique_ptr<CNamedMutex> CNamedMutex::Open(const std::wstring& name) {
    auto object = CSharedObject::FindMutex(SystemObjectName(NamedObjectKind::Mutex, name));
    if (!object) return nullptr;
    return std::unique_ptr<CNamedMutex>(new CNamedMutex(std::move(object)));
}

CNamedMutex::LockResult CNamedMutex::Lock() {
    switch (::WaitForSingleObject(m_pObject->Handle(), INFINITE)) {
        case WAIT_OBJECT_0:
            return LockResult::Acquired;
        case WAIT_ABANDONED:
            return LockResult::Abandoned;
        default:
            return LockResult::Failed;
    }
}

void CNamedMutex::Unlock() {
    ::ReleaseMutex(m_pObject->Handle());  // fails, and changes nothing, for a thread that does not hold it
}

}  // namespace platform
