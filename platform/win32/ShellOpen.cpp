// The desktop opener on Windows: the shell's "open" verb for addresses, folders and the product,
// so each goes where the user's file associations send it.
#include "platform/ShellOpen.h"

#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>
#include <shellapi.h>

#include "platform/Paths.h"
#include "platform/ShellOpenRule.h"
#include "platform/WebAddress.h"

using platform::LogShellRefusal;
using platform::ShellTarget;

namespace {

// The shell may hand the work to COM objects, which want an apartment on this thread.
class CComApartment {
public:
    CComApartment() : m_hr(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~CComApartment() {
        if (SUCCEEDED(m_hr)) ::CoUninitialize();
    }

private:
    HRESULT m_hr;
};

bool ShellOpen(ShellTarget kind, const std::wstring& target, const std::wstring& folder, int nShowCmd) {
    CComApartment apartment;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No error boxes of the shell's own, and the call ends only once the start is handed over, so
    // an installer that exits right after it does not cut the start short.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = target.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = nShowCmd;
    if (::ShellExecuteExW(&info)) return true;
    LogShellRefusal(kind, target, "the shell refused it (error " + std::to_string(::GetLastError()) + ")");
    return false;
}

}  // namespace

bool CDesktopShellOpen::OpenAddress(const std::wstring& address, int nShowCmd) {
    if (!IsWebAddress(address)) return false;
    return ShellOpen(ShellTarget::Address, address, L"", nShowCmd);
}

bool CDesktopShellOpen::StartProgram(const std::wstring& path, const std::wstring& folder, int nShowCmd) {
    if (!platform::IsAbsolutePath(path)) return false;
    return ShellOpen(ShellTarget::Program, path, folder, nShowCmd);
}

bool CDesktopShellOpen::OpenFolder(const std::wstring& folder, int nShowCmd) {
    if (!platform::IsExistingFolder(folder)) return false;
    return ShellOpen(ShellTarget::Folder, folder, L"", nShowCmd);
}
