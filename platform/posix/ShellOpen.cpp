#include "platform/ShellOpen.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/DesktopUser.h"
#include "platform/FilePath.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ProcessWide.h"
#include "platform/TextConv.h"
#include "platform/WebAddress.h"

namespace {


constexpr size_t kLoggedUnits = 200;

// The text as one harmless line: what a server sent may hold terminal escapes or line breaks.
std::string Printable(const std::wstring& text) {
    std::wstring shown;
    for (wchar_t c : text.substr(0, kLoggedUnits)) {
        if (c == L' ' || !IsUnsafeInAddress(c)) {
            shown.push_back(c);
        } else {
            wchar_t code[12];
            std::swprintf(code, 12, L"\\x%02X", static_cast<unsigned>(c));
            shown += code;
        }
    }
    if (text.size() > kLoggedUnits) shown += L"...";
    return platform::WideToUtf8(shown);
}

enum class Target { Address, Program, Folder };

void Log(Target kind, const std::wstring& target, const std::string& reason) {
    const char* what = kind == Target::Address ? "address" : kind == Target::Program ? "program" : "folder";
    std::fprintf(stderr, "Vantorel Movelo setup: %s \"%s\" not %s: %s\n", what, Printable(target).c_str(),
                 kind == Target::Program ? "started" : "opened", reason.c_str());
}

bool IsExistingFolder(const std::wstring& path) {
    std::error_code ec;
    return platform::IsAbsolutePath(path) && std::filesystem::is_directory(platform::ToPath(path), ec);
}

// The person at the desktop, or why no program may be started for them.
bool DesktopUserFor(Target kind, const std::wstring& target, platform::DesktopUser& user) {
    user = platform::FindDesktopUser();
    if (user.kind != platform::DesktopUserKind::Unknown) return true;
    Log(kind, target, "the invoking user is not known (" + user.problem + ")");
    return false;
}

}  // namespace

bool CDesktopShellOpen::OpenAddress(const std::wstring& address, int) {
    if (!IsWebAddress(address)) return false;
    platform::DesktopUser user;
    if (!DesktopUserFor(Target::Address, address, user)) return false;
    const std::wstring opener = platform::FindProgramOnPath(L"xdg-open");
    if (opener.empty()) {
        Log(Target::Address, address, "xdg-open is not installed");
        return false;
    }
    // The address is the only argument; it starts with its scheme, so it cannot read as an option.
    if (platform::CProcess::StartDetached(opener, {L"xdg-open", address}, L"", user)) return true;
    Log(Target::Address, address, "xdg-open could not be started");
    return false;
}

bool CDesktopShellOpen::StartProgram(const std::wstring& path, const std::wstring& folder, int) {
    if (!platform::IsAbsolutePath(path)) return false;
    platform::DesktopUser user;
    if (!DesktopUserFor(Target::Program, path, user)) return false;
    if (platform::CProcess::StartDetached(path, {path}, folder, user)) return true;
    Log(Target::Program, path, "it could not be started");
    return false;
}

bool CDesktopShellOpen::OpenFolder(const std::wstring& folder, int) {
    if (!IsExistingFolder(folder)) return false;
    platform::DesktopUser user;
    if (!DesktopUserFor(Target::Folder, folder, user)) return false;
    const std::wstring opener = platform::FindProgramOnPath(L"xdg-open");
    if (opener.empty()) {
        Log(Target::Folder, folder, "xdg-open is not installed");
        return false;
    }
    if (platform::CProcess::StartDetached(opener, {L"xdg-open", folder}, L"", user)) return true;
    Log(Target::Folder, folder, "xdg-open could not be started");
    return false;
}

// No opener set (or null set) means the desktop's own.
std::shared_ptr<IShellOpen> ShellOpener() {
    return platform::ProcessWide<IShellOpen>().Shared([] { return std::make_shared<CDesktopShellOpen>(); });
}

std::shared_ptr<IShellOpen> SetShellOpener(std::shared_ptr<IShellOpen> opener) {
    return platform::ProcessWide<IShellOpen>().Replace(std::move(opener));
}

bool OpenWebAddress(const std::wstring& address, int nShowCmd) {
    if (!IsWebAddress(address)) {
        Log(Target::Address, address, "only http and https addresses are opened");
        return false;
    }
    return ShellOpener()->OpenAddress(address, nShowCmd);
}

bool StartInstalledProgram(const std::wstring& path, const std::wstring& folder, int nShowCmd) {
    if (!platform::IsAbsolutePath(path)) {
        Log(Target::Program, path, "not an absolute path");
        return false;
    }
    return ShellOpener()->StartProgram(path, folder, nShowCmd);
}

bool OpenLocalFolder(const std::wstring& folder, int nShowCmd) {
    if (!IsExistingFolder(folder)) {
        Log(Target::Folder, folder, "not the absolute path of an existing folder");
        return false;
    }
    return ShellOpener()->OpenFolder(folder, nShowCmd);
}
