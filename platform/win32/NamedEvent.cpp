/*
 * Wraps a named auto-reset event shared between processes under a scoped system name. Create makes
 * a new event and fails if one already exists. Open finds an existing one. Set signals it and Wait
 * blocks on it through the held object's handle.
 */
#include "platform/NamedEvent.h"

#include <windows.h>

#include "platform/NamedObjectScope.h"
#include "platform/SharedObject.h"

namespace platform {

CNamedEvent::CNamedEvent(std::unique_ptr<CSharedObject> object) : m_pObject(std::move(object)) {}

CNamedEvent::~CNamedEvent() = default;

std::unique_ptr<CNamedEvent> CNamedEvent::Create(const std::wstring& name) {
    auto object = CSharedObject::MakeEvent(SystemObjectName(NamedObjectKind::Event, name));
    if (!object) return nullptr;
    return std::unique_ptr<CNamedEvent>(new CNamedEvent(std::move(object)));
}

std::unique_ptr<CNamedEvent> CNamedEvent::Open(const std::wstring& name) {
    auto object = CSharedObject::FindEvent(SystemObjectName(NamedObjectKind::Event, name));
    if (!object) return nullptr;
    return std::unique_ptr<CNamedEvent>(new CNamedEvent(std::move(object)));
}

bool CNamedEvent::Set() {
    return ::SetEvent(m_pObject->Handle()) != FALSE;
}

bool CNamedEvent::Wait(unsigned timeoutMs) {
    // Any value other than kWaitInfinite passes as milliseconds, so a timeout or failure makes
    // Wait return false.
    const DWORD wait = timeoutMs == kWaitInfinite ? INFINITE : timeoutMs;
    return ::WaitForSingleObject(m_pObject->Handle(), wait) == WAIT_OBJECT_0;
}

}  // namespace platform
