// The desktop opener on Windows: the shell's "open" verb for addresses, folders and the product,
// so each goes where the user's file associations send it. An elevated installer has the
// desktop's shell open all three, so that they run as the desktop user and not elevated.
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

const char* WhatOpened(ShellTarget kind) {
    return kind == ShellTarget::Address   ? "address opened"
           : kind == ShellTarget::Program ? "program started"
                                          : "folder opened";
}

// Not elevated, we are the desktop user already and the shell's own ShellExecuteEx is right. When
// elevated or unsure, only the desktop's shell may open it, so that it never runs with an
// administrator token: a failed route opens nothing, and the caller tells the person instead.
bool OpenAsDesktopUser(ShellTarget kind, const std::wstring& target, const std::wstring& folder,
                       int nShowCmd) {
    if (platform::ProcessElevation() == platform::Elevation::NotElevated) {
        if (!ShellOpen(kind, target, folder, nShowCmd)) return false;
        platform::LogEvent("shell", std::string(WhatOpened(kind)) +
                                        " through ShellExecuteEx: the installer is not elevated");
        return true;
    }
    std::string why;
    if (platform::StartThroughDesktopShell(target, folder, nShowCmd, why)) {
        platform::LogEvent("shell",
                           std::string(WhatOpened(kind)) + " as the desktop user through the desktop shell");
        return true;
    }
    LogShellRefusal(kind, target,
                    "elevated, and the desktop shell could not open it (" + why +
                        "); nothing is started with the installer's rights");
    return false;
}

}  // namespace

bool CDesktopShellOpen::OpenAddress(const std::wstring& address, int nShowCmd) {
    const std::wstring ready = ShellReadyWebAddress(address);
    if (ready.empty()) return false;
    return OpenAsDesktopUser(ShellTarget::Address, ready, L"", nShowCmd);
}

bool CDesktopShellOpen::StartProgram(const std::wstring& path, const std::wstring& folder, int nShowCmd) {
    if (!platform::IsAbsolutePath(path)) return false;
    return OpenAsDesktopUser(ShellTarget::Program, path, folder, nShowCmd);
}

bool CDesktopShellOpen::OpenFolder(const std::wstring& folder, int nShowCmd) {
    if (!platform::IsExistingFolder(folder)) return false;
    return OpenAsDesktopUser(ShellTarget::Folder, folder, L"", nShowCmd);
}
