#include "platform/SharedSection.h"

#include "platform/NamedObjectScope.h"
#include "platform/SharedObject.h"

namespace platform {

CSharedSection::CSharedSection(std::unique_ptr<CSharedObject> object) : m_pObject(std::move(object)) {}

CSharedSection::~CSharedSection() = default;

std::unique_ptr<CSharedSection> CSharedSection::Create(const std::wstring& name, size_t size) {
    auto object = CSharedObject::Create(SystemObjectName(NamedObjectKind::Section, name), size);
    if (!object) return nullptr;
    return std::unique_ptr<CSharedSection>(new CSharedSection(std::move(object)));
}

std::unique_ptr<CSharedSection> CSharedSection::Open(const std::wstring& name) {
    auto object = CSharedObject::Open(SystemObjectName(NamedObjectKind::Section, name), 1);
    if (!object) return nullptr;
    return std::unique_ptr<CSharedSection>(new CSharedSection(std::move(object)));
}

uint8_t* CSharedSection::View() const {
    return m_pObject->View();
}

size_t CSharedSection::Size() const {
    return m_pObject->Size();
}

}  // namespace platform
