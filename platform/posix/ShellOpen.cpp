// The desktop opener on Linux: xdg-open for addresses and folders, the product started directly,
// each as the person at the desktop.
#include "platform/ShellOpen.h"

#include "platform/DesktopUser.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ShellOpenRule.h"
#include "platform/WebAddress.h"

using platform::LogShellRefusal;
using platform::ShellTarget;

namespace {

// The person at the desktop, or why no program may be started for them.
bool DesktopUserFor(ShellTarget kind, const std::wstring& target, platform::DesktopUser& user) {
    user = platform::FindDesktopUser();
    if (user.kind != platform::DesktopUserKind::Unknown) return true;
    LogShellRefusal(kind, target, "the invoking user is not known (" + user.problem + ")");
    return false;
}

// xdg-open with `target` as its only argument; the target starts with a scheme or a slash, so it
// cannot read as an option.
bool XdgOpen(ShellTarget kind, const std::wstring& target) {
    platform::DesktopUser user;
    if (!DesktopUserFor(kind, target, user)) return false;
    const std::wstring opener = platform::FindProgramOnPath(L"xdg-open");
    if (opener.empty()) {
        LogShellRefusal(kind, target, "xdg-open is not installed");
        return false;
    }
    if (platform::CProcess::StartDetached(opener, {L"xdg-open", target}, L"", user)) return true;
    LogShellRefusal(kind, target, "xdg-open could not be started");
    return false;
}

}  // namespace

bool CDesktopShellOpen::OpenAddress(const std::wstring& address, int) {
    const std::wstring ready = ShellReadyWebAddress(address);
    if (ready.empty()) return false;
    return XdgOpen(ShellTarget::Address, ready);
}

bool CDesktopShellOpen::StartProgram(const std::wstring& path, const std::wstring& folder, int) {
    if (!platform::IsAbsolutePath(path)) return false;
    platform::DesktopUser user;
    if (!DesktopUserFor(ShellTarget::Program, path, user)) return false;
    if (platform::CProcess::StartDetached(path, {path}, folder, user)) return true;
    LogShellRefusal(ShellTarget::Program, path, "it could not be started");
    return false;
}

bool CDesktopShellOpen::OpenFolder(const std::wstring& folder, int) {
    if (!platform::IsExistingFolder(folder)) return false;
    return XdgOpen(ShellTarget::Folder, folder);
}
