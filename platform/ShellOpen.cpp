// The rules that hold whichever opener is in place, on every platform.
#include "platform/ShellOpen.h"

#include <cstdio>
#include <filesystem>

#include "platform/FilePath.h"
#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "platform/ProcessWide.h"
#include "platform/ShellOpenRule.h"
#include "platform/TextConv.h"
#include "platform/WebAddress.h"

namespace platform {
namespace {

// At most this many UTF-16 units of a target reach the log; a longer target is cut and marked with
// three dots.
constexpr size_t kLoggedUnits = 200;

// The text as one harmless line: what a server sent may hold terminal escapes or line breaks.
std::string Printable(const std::wstring& text) {
    std::wstring shown;
    for (wchar_t c : text.substr(0, kLoggedUnits)) {
        // Spaces are kept as they are so that paths stay readable; every other unit
        // IsUnsafeInAddress flags is written as \x and its hex code, so a line feed becomes \x0A.
        if (c == L' ' || !IsUnsafeInAddress(c)) {
            shown.push_back(c);
        } else {
            wchar_t code[12];
            // Twelve units hold \x, up to eight hex digits of a 32-bit wchar_t and the terminator,
            // so the text is never cut short.
            std::swprintf(code, 12, L"\\x%02X", static_cast<unsigned>(c));
            shown += code;
        }
    }
    if (text.size() > kLoggedUnits) shown += L"...";
    return WideToUtf8(shown);
}

}  // namespace

bool IsExistingFolder(const std::wstring& path) {
    std::error_code ec;
    // The absolute check runs first, so a relative path is refused without touching the file
    // system; the error_code overload makes an unreadable path count as no folder instead of
    // throwing.
    return IsAbsolutePath(path) && std::filesystem::is_directory(ToPath(path), ec);
}

void LogShellRefusal(ShellTarget kind, const std::wstring& target, const std::string& reason) {
    const char* what = kind == ShellTarget::Address   ? "address"
                       : kind == ShellTarget::Program ? "program"
                                                      : "folder";
    // For a relative program path this gives: program "..." not started: not an absolute path.
    // Addresses and folders say "opened".
    const std::string line = std::string(what) + " \"" + Printable(target) + "\" not " +
                             (kind == ShellTarget::Program ? "started" : "opened") + ": " + reason;
    std::fprintf(stderr, "Vantorel Movelo setup: %s\n", line.c_str());
    LogEvent("shell", line);
}

}  // namespace platform

using platform::LogShellRefusal;
using platform::ShellTarget;

// No opener set (or null set) means the desktop's own.
std::shared_ptr<IShellOpen> ShellOpener() {
    // The lambda runs only when no opener is held, so an opener set through SetShellOpener stays
    // in place.
    return platform::ProcessWide<IShellOpen>().Shared([] { return std::make_shared<CDesktopShellOpen>(); });
}

std::shared_ptr<IShellOpen> SetShellOpener(std::shared_ptr<IShellOpen> opener) {
    return platform::ProcessWide<IShellOpen>().Replace(std::move(opener));
}

bool OpenWebAddress(const std::wstring& address, int nShowCmd) {
    // An empty result is the refusal signal; the address as given, not the prepared form, goes to
    // the log.
    const std::wstring ready = ShellReadyWebAddress(address);
    if (ready.empty()) {
        LogShellRefusal(ShellTarget::Address, address, "only http and https addresses are opened");
        return false;
    }
    return ShellOpener()->OpenAddress(ready, nShowCmd);
}

bool StartInstalledProgram(const std::wstring& path, const std::wstring& folder, int nShowCmd) {
    if (!platform::IsAbsolutePath(path)) {
        LogShellRefusal(ShellTarget::Program, path, "not an absolute path");
        return false;
    }
    return ShellOpener()->StartProgram(path, folder, nShowCmd);
}

bool OpenLocalFolder(const std::wstring& folder, int nShowCmd) {
    if (!platform::IsExistingFolder(folder)) {
        LogShellRefusal(ShellTarget::Folder, folder, "not the absolute path of an existing folder");
        return false;
    }
    return ShellOpener()->OpenFolder(folder, nShowCmd);
}
