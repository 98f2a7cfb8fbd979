/*
 * Implements the desktop opener with /bin/sh scripts that start xdg-open or the program in the
 * background. The shell is awaited, but the opened program is not. A process-wide opener behind a
 * mutex can be replaced, for example by tests. ShellOpen always goes through that opener. Targets
 * that are not executable regular files go to xdg-open; anything else is run with the parameters
 * split into separate arguments.
 */
#include "ui/ShellOpen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "platform/TextConv.h"

namespace {

std::mutex g_mtxOpener;
std::shared_ptr<IShellOpen> g_opener;  // guarded by g_mtxOpener; null: the desktop opener

// The shell runs the opener in the background and ends at once, so the opened program belongs to
// no one here and leaves no child behind. Arguments reach it as "$@", never as shell text.
const wchar_t* const kOpenDocument = L"xdg-open \"$1\" >/dev/null 2>&1 &";
// $1 is the program, $2 the working folder and the rest its arguments; a folder cd cannot enter
// makes the shell exit 1, which Open reports as failure.
const wchar_t* const kRunProgram =
    L"p=$1; d=$2; shift 2; if [ -n \"$d\" ]; then cd \"$d\" || exit 1; fi; \"$p\" \"$@\" >/dev/null 2>&1 &";
constexpr unsigned kShellWaitMs = 10000;

bool IsExecutableFile(const std::wstring& path) {
    const std::string utf8 = platform::WideToUtf8(path);
    struct stat st {};
    // Addresses fail the stat and so go to xdg-open; a non-executable file likewise goes to
    // xdg-open.
    return !utf8.empty() && ::stat(utf8.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(utf8.c_str(), X_OK) == 0;
}

bool RunShell(const std::vector<std::wstring>& args) {
    std::unique_ptr<platform::CProcess> shell = platform::CProcess::StartFile(L"/bin/sh", args);
    if (!shell) return false;
    // Because the scripts background their work, the shell ends quickly; success needs it to end
    // within 10 s with code 0.
    return shell->Wait(kShellWaitMs) && shell->ExitCode() == 0;
}

}  // namespace

bool CDesktopShellOpen::Open(const std::wstring& target, const std::wstring& parameters,
                             const std::wstring& folder, int) {
    if (target.empty()) return false;
    // The second "sh" becomes $0, so the target is $1; parameters are not passed to documents.
    if (!IsExecutableFile(target)) return RunShell({L"sh", L"-c", kOpenDocument, L"sh", target});
    std::vector<std::wstring> args{L"sh", L"-c", kRunProgram, L"sh", target, folder};
    for (const std::wstring& arg : platform::SplitArguments(parameters)) args.push_back(arg);
    return RunShell(args);
}

std::shared_ptr<IShellOpen> ShellOpener() {
    std::lock_guard<std::mutex> lock(g_mtxOpener);
    // Created lazily, and again after SetShellOpener(nullptr).
    if (!g_opener) g_opener = std::make_shared<CDesktopShellOpen>();
    // A copy of the pointer, so a caller keeps its opener alive even if another is set meanwhile.
    return g_opener;
}

std::shared_ptr<IShellOpen> SetShellOpener(std::shared_ptr<IShellOpen> opener) {
    std::lock_guard<std::mutex> lock(g_mtxOpener);
    std::shared_ptr<IShellOpen> old = std::move(g_opener);
    g_opener = std::move(opener);
    return old;
}

bool ShellOpen(const std::wstring& target, const std::wstring& parameters, const std::wstring& folder,
               int nShowCmd) {
    return ShellOpener()->Open(target, parameters, folder, nShowCmd);
}
