/*
 * Wraps a CSharedObject whose system name SystemObjectName builds from the section kind and the
 * caller's name, so Create and Open differ only in the factory they call. A null from either
 * factory becomes a null section, so a live instance always holds an object. Size, Read and Write
 * just forward to that object.
 */
#include "platform/SharedSection.h"

#include "platform/NamedObjectScope.h"
#include "platform/SharedObject.h"

namespace platform {

CSharedSection::CSharedSection(std::unique_ptr<CSharedObject> object) : m_pObject(std::move(object)) {}

CSharedSection::~CSharedSection() = default;

std::unique_ptr<CSharedSection> CSharedSection::Create(const std::wstring& name, size_t size) {
    auto object = CSharedObject::Create(SystemObjectName(NamedObjectKind::Section, name), size);
    if (!object) return nullptr;
    // The constructor is private, so std::make_unique cannot reach it; the raw new is wrapped at
    // once.
    return std::unique_ptr<CSharedSection>(new CSharedSection(std::move(object)));
}

std::unique_ptr<CSharedSection> CSharedSection::Open(const std::wstring& name) {
    auto object = CSharedObject::Open(SystemObjectName(NamedObjectKind::Section, name), 1);
    if (!object) return nullptr;
    return std::unique_ptr<CSharedSection>(new CSharedSection(std::move(object)));
}

size_t CSharedSection::Size() const {
    return m_pObject->Size();
}

bool CSharedSection::Read(size_t offset, void* out, size_t length) const {
    return m_pObject->Read(offset, out, length);
}

bool CSharedSection::Write(size_t offset, const void* data, size_t length) {
    return m_pObject->Write(offset, data, length);
}

}  // namespace platform
