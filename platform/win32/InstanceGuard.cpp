#include "platform/InstanceGuard.h"

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <cstdint>
#include <cstring>

#include "platform/DesktopUser.h"
#include "platform/InstallLog.h"
#include "platform/NamedObjectScope.h"
#include "platform/TextConv.h"
#include "platform/win32/DesktopShellStart.h"

namespace platform {
namespace {

// What the holder writes into its mapping: a mark, and its process id for a second start.
struct GuardRecord {
    uint32_t magic;
    uint32_t processId;
};
constexpr uint32_t kGuardMagic = 0x4D56474Eu;

bool IsElevated() {
    return ProcessElevation() == Elevation::Elevated;
}

// Machine-wide when elevated (creating there needs the administrators' privilege, which the
// user's unelevated programs lack); otherwise the session's, as Global\ would be refused.
std::wstring FullName(const std::wstring& name, bool elevated) {
    return (elevated ? L"Global\\" : L"Local\\") + name;
}

std::wstring OwnerSid(HANDLE object) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                          nullptr, &descriptor) != ERROR_SUCCESS)
        return L"";
    std::wstring sid;
    LPWSTR text = nullptr;
    if (owner != nullptr && ::ConvertSidToStringSidW(owner, &text)) {
        sid = text;
        ::LocalFree(text);
    }
    ::LocalFree(descriptor);
    return sid;
}

void LogPassedBy(const std::wstring& full, const std::string& what) {
    LogEvent("app", "the instance guard " + WideToUtf8(full) + " " + what +
                        "; it was not made by an installer, and the installer goes on without it");
}

bool WriteRecord(HANDLE mapping) {
    void* view = ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(GuardRecord));
    if (view == nullptr) return false;
    const GuardRecord record{kGuardMagic, ::GetCurrentProcessId()};
    std::memcpy(view, &record, sizeof record);
    ::UnmapViewOfFile(view);
    return true;
}

// The holder's process id from a guard an installer made; 0 when there is none.
DWORD HolderProcess(const std::wstring& full, bool elevated) {
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_READ | READ_CONTROL, FALSE, full.c_str());
    if (mapping == nullptr) return 0;
    DWORD pid = 0;
    if (IsInstallerGuardOwner(OwnerSid(mapping), CurrentUserSid(), elevated)) {
        if (const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(GuardRecord))) {
            GuardRecord record{};
            std::memcpy(&record, view, sizeof record);
            ::UnmapViewOfFile(view);
            if (record.magic == kGuardMagic) pid = record.processId;
        }
    }
    ::CloseHandle(mapping);
    return pid;
}

struct WindowSearch {
    DWORD processId;
    HWND found;
};

// The holder's first visible, unowned top-level window in z-order: its main window.
BOOL CALLBACK FindTopWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (pid != search->processId || !::IsWindowVisible(window) || ::GetWindow(window, GW_OWNER) != nullptr)
        return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

CInstanceGuard::~CInstanceGuard() {
    if (m_handle != nullptr) ::CloseHandle(m_handle);
}

std::unique_ptr<CInstanceGuard> CInstanceGuard::TryAcquire(const std::wstring&, const std::wstring& name) {
    if (name.empty() || name.find(L'\\') != std::wstring::npos) return nullptr;
    const bool elevated = IsElevated();
    const std::wstring user = CurrentUserSid();
    const std::wstring sddl = InstanceGuardSddl(user, elevated);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (sddl.empty() || !::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                                &descriptor, nullptr))
        return nullptr;  // cannot tell: the caller does not run twice
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const std::wstring full = FullName(name, elevated);
    HANDLE handle = ::CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0,
                                         sizeof(GuardRecord), full.c_str());
    const DWORD error = ::GetLastError();
    ::LocalFree(descriptor);
    if (handle != nullptr && error != ERROR_ALREADY_EXISTS) {
        WriteRecord(handle);  // without it a second start only cannot find our window
        return std::unique_ptr<CInstanceGuard>(new CInstanceGuard(handle));
    }
    if (handle != nullptr) {
        const std::wstring owner = OwnerSid(handle);
        ::CloseHandle(handle);
        if (IsInstallerGuardOwner(owner, user, elevated)) return nullptr;
        LogPassedBy(full,
                    "belongs to " + (owner.empty() ? std::string("an unknown owner") : WideToUtf8(owner)));
        return std::unique_ptr<CInstanceGuard>(new CInstanceGuard(nullptr));
    }
    // A guard an elevated installer made lets every administrator in; a name that shuts us out
    // or is another kind of object was put there by something else.
    if ((error == ERROR_ACCESS_DENIED && elevated) || error == ERROR_INVALID_HANDLE) {
        LogPassedBy(full, "cannot be opened (error " + std::to_string(error) + ")");
        return std::unique_ptr<CInstanceGuard>(new CInstanceGuard(nullptr));
    }
    return nullptr;
}

bool CInstanceGuard::ShowHolderWindow(const std::wstring&, const std::wstring& name) {
    if (name.empty() || name.find(L'\\') != std::wstring::npos) return false;
    const bool elevated = IsElevated();
    const DWORD pid = HolderProcess(FullName(name, elevated), elevated);
    if (pid == 0) return false;
    WindowSearch search{pid, nullptr};
    ::EnumWindows(FindTopWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) return false;  // in another session, or no window yet
    // We were just started by the person, so we may hand the foreground on; the holder may then
    // also take it itself.
    ::AllowSetForegroundWindow(pid);
    if (::IsIconic(search.found)) ::ShowWindow(search.found, SW_RESTORE);
    // A modal dialog of the holder's is what the person must answer first.
    HWND target = ::GetLastActivePopup(search.found);
    return ::SetForegroundWindow(target != nullptr ? target : search.found) != FALSE;
}

}  // namespace platform
