#include "platform/InstanceGuard.h"

#include <windows.h>

namespace platform {

CInstanceGuard::~CInstanceGuard() {
    if (m_handle != nullptr) ::CloseHandle(m_handle);
}

std::unique_ptr<CInstanceGuard> CInstanceGuard::TryAcquire(const std::wstring&, const std::wstring& name) {
    if (name.empty() || name.find(L'\\') != std::wstring::npos) return nullptr;
    const std::wstring full = L"Local\\" + name;
    HANDLE handle = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 1, full.c_str());
    if (handle == nullptr) return nullptr;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(handle);
        return nullptr;
    }
    return std::unique_ptr<CInstanceGuard>(new CInstanceGuard(handle));
}

}  // namespace platform
