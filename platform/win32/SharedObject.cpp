#include "platform/SharedObject.h"

#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <cstring>

#include "platform/DesktopUser.h"
#include "platform/NamedObjectScope.h"
#include "platform/TextConv.h"
#include "platform/win32/DesktopShellStart.h"

namespace platform {
namespace {

// The name as Windows takes it; empty for an unusable one.
std::wstring WideName(const std::string& systemName) {
    return systemName.empty() ? std::wstring() : Utf8ToWide(systemName);
}

// The security of every object made here: this user alone, and above the reach of the user's
// unelevated programs when we are elevated. The token's default would do for an elevated token,
// not for an unelevated one, and an explicit DACL says what is meant either way.
class CPrivateSecurity {
public:
    CPrivateSecurity() {
        const std::wstring sddl =
            PrivateObjectSddl(CurrentUserSid(), ProcessElevation() == Elevation::Elevated);
        if (!sddl.empty() && ::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                                 sddl.c_str(), SDDL_REVISION_1, &m_descriptor, nullptr)) {
            m_attributes.nLength = sizeof m_attributes;
            m_attributes.lpSecurityDescriptor = m_descriptor;
            m_attributes.bInheritHandle = FALSE;
        }
    }
    ~CPrivateSecurity() {
        if (m_descriptor != nullptr) ::LocalFree(m_descriptor);
    }
    CPrivateSecurity(const CPrivateSecurity&) = delete;
    CPrivateSecurity& operator=(const CPrivateSecurity&) = delete;
    // Null when the descriptor could not be built: nothing is made then.
    SECURITY_ATTRIBUTES* Get() { return m_descriptor != nullptr ? &m_attributes : nullptr; }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    SECURITY_ATTRIBUTES m_attributes{};
};

// A fresh object or nothing: one that exists already belongs to a live process.
HANDLE Fresh(HANDLE handle) {
    if (handle != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(handle);
        return nullptr;
    }
    return handle;
}

// The size of the section behind a view: the whole region it reserves.
size_t ViewSize(void* view) {
    MEMORY_BASIC_INFORMATION info{};
    if (::VirtualQuery(view, &info, sizeof info) == 0) return 0;
    return info.RegionSize;
}

}  // namespace

CSharedObject::~CSharedObject() {
    if (m_view != nullptr) ::UnmapViewOfFile(m_view);
    if (m_handle != nullptr) ::CloseHandle(m_handle);
}

std::unique_ptr<CSharedObject> CSharedObject::Create(const std::string& systemName, size_t size) {
    const std::wstring name = WideName(systemName);
    if (name.empty() || size == 0) return nullptr;
    const unsigned long long wide = size;
    CPrivateSecurity security;
    if (security.Get() == nullptr) return nullptr;
    HANDLE handle =
        Fresh(::CreateFileMappingW(INVALID_HANDLE_VALUE, security.Get(), PAGE_READWRITE,
                                   static_cast<DWORD>(wide >> 32), static_cast<DWORD>(wide), name.c_str()));
    if (handle == nullptr) return nullptr;
    void* view = ::MapViewOfFile(handle, FILE_MAP_ALL_ACCESS, 0, 0, size);
    if (view == nullptr) {
        ::CloseHandle(handle);
        return nullptr;
    }
    // A new section of the paging file holds zeros.
    return std::unique_ptr<CSharedObject>(new CSharedObject(handle, view, size));
}

std::unique_ptr<CSharedObject> CSharedObject::Open(const std::string& systemName, size_t minSize) {
    const std::wstring name = WideName(systemName);
    if (name.empty()) return nullptr;
    HANDLE handle = ::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    if (handle == nullptr) return nullptr;
    void* view = ::MapViewOfFile(handle, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    const size_t size = view != nullptr ? ViewSize(view) : 0;
    if (view == nullptr || size < minSize) {
        if (view != nullptr) ::UnmapViewOfFile(view);
        ::CloseHandle(handle);
        return nullptr;
    }
    return std::unique_ptr<CSharedObject>(new CSharedObject(handle, view, size));
}

std::unique_ptr<CSharedObject> CSharedObject::MakeEvent(const std::string& systemName) {
    const std::wstring name = WideName(systemName);
    if (name.empty()) return nullptr;
    CPrivateSecurity security;
    if (security.Get() == nullptr) return nullptr;
    HANDLE handle = Fresh(::CreateEventW(security.Get(), FALSE, FALSE, name.c_str()));
    if (handle == nullptr) return nullptr;
    return std::unique_ptr<CSharedObject>(new CSharedObject(handle, nullptr, 0));
}

std::unique_ptr<CSharedObject> CSharedObject::FindEvent(const std::string& systemName) {
    const std::wstring name = WideName(systemName);
    if (name.empty()) return nullptr;
    HANDLE handle = ::OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name.c_str());
    if (handle == nullptr) return nullptr;
    return std::unique_ptr<CSharedObject>(new CSharedObject(handle, nullptr, 0));
}

std::unique_ptr<CSharedObject> CSharedObject::MakeMutex(const std::string& systemName) {
    const std::wstring name = WideName(systemName);
    if (name.empty()) return nullptr;
    CPrivateSecurity security;
    if (security.Get() == nullptr) return nullptr;
    HANDLE handle = Fresh(::CreateMutexW(security.Get(), FALSE, name.c_str()));
    if (handle == nullptr) return nullptr;
    return std::unique_ptr<CSharedObject>(new CSharedObject(handle, nullptr, 0));
}

std::unique_ptr<CSharedObject> CSharedObject::FindMutex(const std::string& systemName) {
    const std::wstring name = WideName(systemName);
    if (name.empty()) return nullptr;
    HANDLE handle = ::OpenMutexW(MUTEX_MODIFY_STATE | SYNCHRONIZE, FALSE, name.c_str());
    if (handle == nullptr) return nullptr;
    return std::unique_ptr<CSharedObject>(new CSharedObject(handle, nullptr, 0));
}

size_t CSharedObject::Size() const {
    return m_size;
}

bool CSharedObject::Read(size_t offset, void* out, size_t length) const {
    if (m_view == nullptr || offset > m_size || length > m_size - offset) return false;
    std::memcpy(out, static_cast<const char*>(m_view) + offset, length);
    return true;
}

bool CSharedObject::Write(size_t offset, const void* data, size_t length) {
    if (m_view == nullptr || offset > m_size || length > m_size - offset) return false;
    std::memcpy(static_cast<char*>(m_view) + offset, data, length);
    return true;
}

}  // namespace platform
