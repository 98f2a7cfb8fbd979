// The desktop opener on Windows: the shell's "open" verb for addresses, folders and the product,
// so each goes where the user's file associations send it. An elevated installer has the
// desktop's shell start the product, so that it runs as the desktop user and not elevated.
#include "platform/ShellOpen.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "platform/ShellOpenRule.h"
#include "platform/WebAddress.h"
#include "platform/win32/ComApartment.h"
#include "platform/win32/DesktopShellStart.h"

using platform::LogShellRefusal;
using platform::ShellTarget;

namespace {

bool ShellOpen(ShellTarget kind, const std::wstring& target, const std::wstring& folder, int nShowCmd) {
    // The shell may hand the work to COM objects, which want an apartment on this thread.
    platform::CComApartment apartment;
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
    // Not elevated, we are the desktop user already; when unsure, the shell route is tried, as
    // the product must not run with an administrator token by mistake.
    std::string why = "the installer is not elevated";
    if (platform::ProcessElevation() != platform::Elevation::NotElevated) {
        if (platform::StartThroughDesktopShell(path, folder, nShowCmd, why)) {
            platform::LogEvent("shell", "program started as the desktop user through the desktop shell");
            return true;
        }
        why = "elevated, but the desktop shell could not start it: " + why;
    }
    if (!ShellOpen(ShellTarget::Program, path, folder, nShowCmd)) return false;
    platform::LogEvent("shell", "program started through ShellExecuteEx: " + why);
    return true;
}

bool CDesktopShellOpen::OpenFolder(const std::wstring& folder, int nShowCmd) {
    if (!platform::IsExistingFolder(folder)) return false;
    return ShellOpen(ShellTarget::Folder, folder, L"", nShowCmd);
}
