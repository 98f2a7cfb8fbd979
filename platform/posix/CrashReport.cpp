#include "platform/CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/FilePath.h"
#include "platform/FinalPath.h"
#include "platform/Services.h"
#include "platform/TextConv.h"

namespace platform {
namespace {

// Everything the handler needs is prepared beforehand: it may only make async-signal-safe calls.
char g_reportName[256];
int g_reportFolder = -1;  // the report's folder, opened and checked when the handler was installed
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
alignas(16) char g_altStack[64 * 1024];
// What the handler needs below it: its frames, the backtrace's and write's.
constexpr size_t kMinAltStack = 16 * 1024;

void WriteText(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Formats an unsigned number without the C library's formatting functions.
void WriteNumber(int fd, unsigned long long value, unsigned base) {
    char digits[32];
    int pos = 31;
    digits[pos] = '\0';
    do {
        const unsigned d = static_cast<unsigned>(value % base);
        digits[--pos] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        value /= base;
    } while (value != 0 && pos > 0);
    if (base == 16) WriteText(fd, "0x");
    WriteText(fd, digits + pos);
}

// Only async-signal-safe calls from here on, so the handler opens with open() itself rather than
// through OpenFile; the Windows report is written by another mechanism altogether.
void AppendFileTo(int fd, const char* path) {
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(in, buffer, sizeof buffer)) > 0) {
        if (::write(fd, buffer, static_cast<size_t>(n)) != n) break;
    }
    ::close(in);
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
    // Relative to the folder held open since it was checked: a link put on the way since then
    // changes nothing.
    const int fd =
        ::openat(g_reportFolder, g_reportName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        WriteText(fd, "Vantorel Movelo installer crash report\nsignal ");
        WriteNumber(fd, static_cast<unsigned>(sig), 10);
        WriteText(fd, " (");
        WriteText(fd, sigabbrev_np(sig) ? sigabbrev_np(sig) : "?");
        WriteText(fd, ")\naddress ");
        WriteNumber(fd, reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr), 16);
        WriteText(fd, "\nprocess ");
        WriteNumber(fd, static_cast<unsigned>(::getpid()), 10);
        WriteText(fd, "\nthread ");
        WriteNumber(fd, static_cast<unsigned long long>(::syscall(SYS_gettid)), 10);
        WriteText(fd, "\n\nbacktrace:\n");
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        WriteText(fd, "\nmemory map:\n");
        AppendFileTo(fd, "/proc/self/maps");
        ::close(fd);
    }
    // End the process with the same signal, as if no handler had been there.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// The handler runs on an alternate stack, so that a stack overflow is reported too. A stack this
// thread already has stays: whoever set it up frees it when the thread ends (the sanitizers'
// runtimes do, and would free ours in its place), and it is large enough for the handler. Only a
// thread without one, or with one too small, gets ours.
bool UseAlternateStack() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0) return false;
    if (!(current.ss_flags & SS_DISABLE) && current.ss_size >= kMinAltStack) return true;
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    return ::sigaltstack(&stack, nullptr) == 0;
}

}  // namespace

std::wstring DefaultCrashReportPath() {
    std::wstring state;
    if (!ShellFolders()->StateFolder(state)) return L"";
    return state + L"/Quaybreak_dmp.txt";
}

bool InstallCrashReportHandler(const std::wstring& reportPath) {
    const std::wstring folder = FolderOfPath(reportPath);
    const std::string name = WideToUtf8(reportPath.substr(std::min(reportPath.size(), folder.size() + 1)));
    if (folder.empty() || name.empty() || name.size() >= sizeof g_reportName || !MakeCheckedFolder(folder))
        return false;
    const int dir = ::open(WideToUtf8(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const std::wstring checked = CheckedFolderPath(folder);
    if (checked.empty() || FinalPathOfOpenFile(dir) != checked) {
        ::close(dir);
        return false;
    }
    if (g_reportFolder >= 0) ::close(g_reportFolder);
    g_reportFolder = dir;
    std::memcpy(g_reportName, name.c_str(), name.size() + 1);

    // backtrace() loads its unwinder on first use; do that now, not inside the handler.
    void* warm[2];
    ::backtrace(warm, 2);

    if (!UseAlternateStack()) return false;

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        if (::sigaction(sig, &action, nullptr) != 0) return false;
    return true;
}

}  // namespace platform
