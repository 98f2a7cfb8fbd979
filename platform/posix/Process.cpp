#include "platform/Process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/Paths.h"
#include "platform/SignedImage.h"
#include "platform/TextConv.h"

extern char** environ;

namespace platform {
namespace {

int OpenIdHandle(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Reads what the child reports through the pipe: 0 when the pipe closed at a successful exec.
int ReadChildError(int readEnd) {
    int childError = 0;
    ssize_t n;
    do n = ::read(readEnd, &childError, sizeof childError);
    while (n < 0 && errno == EINTR);
    return n > 0 ? (childError != 0 ? childError : EIO) : 0;
}

void ReapNow(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// What follows, up to the end of this namespace, runs between fork and exec, so it uses only
// async-signal-safe calls.

[[noreturn]] void ReportAndExit(int errorPipe) {
    const int error = errno;
    [[maybe_unused]] ssize_t n = ::write(errorPipe, &error, sizeof error);
    ::_exit(127);
}

// A session of its own, default signal handling, the null device as standard streams, and no
// descriptors of ours.
void DetachFromUs() {
    ::setsid();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
    }
    const int nul = ::open("/dev/null", O_RDWR);
    if (nul >= 0) {
        ::dup2(nul, 0);
        ::dup2(nul, 1);
        ::dup2(nul, 2);
        if (nul > 2) ::close(nul);
    }
    // Descriptors that other threads opened without close-on-exec do not reach the child.
    ::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */);
}

[[noreturn]] void RunChild(int image, char* const argv[], int errorPipe) {
    DetachFromUs();
    ::fexecve(image, argv, environ);
    ReportAndExit(errorPipe);
}

// What a detached child needs, made before the fork.
struct DetachedChild {
    std::string path;
    std::string folder;
    std::vector<char*> argv;
    std::vector<char*> envp;  // empty: ours
    bool switchUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

[[noreturn]] void RunDetachedChild(const DetachedChild& child, int errorPipe) {
    DetachFromUs();
    if (child.switchUser) {
        // The group rights go first, while we still may change them; the user id last. Any step
        // that fails ends the child rather than let it run as root.
        if (::setgid(child.gid) != 0 || ::setgroups(child.groups.size(), child.groups.data()) != 0 ||
            ::setuid(child.uid) != 0)
            ReportAndExit(errorPipe);
        if (::setuid(0) == 0 || ::geteuid() != child.uid || ::getegid() != child.gid) {
            errno = EPERM;
            ReportAndExit(errorPipe);
        }
    }
    if (!child.folder.empty() && ::chdir(child.folder.c_str()) != 0) ReportAndExit(errorPipe);
    ::execve(child.path.c_str(), child.argv.data(), child.envp.empty() ? environ : child.envp.data());
    ReportAndExit(errorPipe);
}

}  // namespace

CProcess::~CProcess() {
    if (!m_bEnded) Reap(false);
    if (m_nIdHandle >= 0) ::close(m_nIdHandle);
}

std::unique_ptr<CProcess> CProcess::Start(const CSignedImage& image, const std::vector<std::wstring>& args) {
    return StartDescriptor(static_cast<int>(image.m_hImage), args);
}

std::unique_ptr<CProcess> CProcess::StartFile(const std::wstring& path,
                                              const std::vector<std::wstring>& args) {
    const std::filesystem::path file = ToPath(path);
    if (file.empty()) return nullptr;
    const int fd = OpenFile(file, FileMode::Read);
    if (fd < 0) return nullptr;
    auto process = StartDescriptor(fd, args);
    ::close(fd);
    return process;
}

std::unique_ptr<CProcess> CProcess::StartDescriptor(int image, const std::vector<std::wstring>& args) {
    if (image < 0 || args.empty()) return nullptr;
    // Everything the child needs is made before the fork.
    std::vector<std::string> utf8Args;
    for (const std::wstring& arg : args) utf8Args.push_back(WideToUtf8(arg));
    std::vector<char*> argv;
    for (std::string& arg : utf8Args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) return nullptr;
    const pid_t pid = ::fork();
    if (pid == 0) RunChild(image, argv.data(), errorPipe[1]);
    ::close(errorPipe[1]);
    if (pid < 0) {
        ::close(errorPipe[0]);
        return nullptr;
    }
    // The pipe closes at a successful exec; otherwise the child sends its error first.
    const int childError = ReadChildError(errorPipe[0]);
    ::close(errorPipe[0]);
    if (childError != 0) {
        ReapNow(pid);
        return nullptr;
    }
    return std::unique_ptr<CProcess>(new CProcess(pid, OpenIdHandle(pid)));
}

bool CProcess::StartDetached(const std::wstring& path, const std::vector<std::wstring>& args,
                             const std::wstring& folder, const DesktopUser& user) {
    if (user.kind == DesktopUserKind::Unknown || args.empty() || !IsAbsolutePath(path)) return false;
    DetachedChild child;
    child.path = WideToUtf8(path);
    child.folder = WideToUtf8(folder);
    if (child.path.empty() || (child.folder.empty() && !folder.empty())) return false;
    std::vector<std::string> utf8Args;
    for (const std::wstring& arg : args) utf8Args.push_back(WideToUtf8(arg));
    for (std::string& arg : utf8Args) child.argv.push_back(arg.data());
    child.argv.push_back(nullptr);
    std::vector<std::string> environment;
    if (user.kind == DesktopUserKind::Invoker) {
        child.switchUser = true;
        child.uid = static_cast<uid_t>(user.account.uid);
        child.gid = static_cast<gid_t>(user.account.gid);
        child.groups.assign(user.account.groups.begin(), user.account.groups.end());
        environment = user.account.environment;
        for (std::string& entry : environment) child.envp.push_back(entry.data());
        child.envp.push_back(nullptr);
    }

    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) return false;
    // The middle process ends at once, so the program is nobody's child here and leaves no zombie.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // _Fork runs no fork handlers: a lock that another thread of ours held stays out of it.
        const pid_t grandchild = ::_Fork();
        if (grandchild == 0) RunDetachedChild(child, errorPipe[1]);
        if (grandchild < 0) ReportAndExit(errorPipe[1]);
        ::_exit(0);
    }
    ::close(errorPipe[1]);
    if (pid < 0) {
        ::close(errorPipe[0]);
        return false;
    }
    ReapNow(pid);
    const int childError = ReadChildError(errorPipe[0]);
    ::close(errorPipe[0]);
    return childError == 0;
}

void CProcess::Reap(bool block) {
    int status = 0;
    pid_t rc;
    do rc = ::waitpid(static_cast<pid_t>(m_nId), &status, block ? 0 : WNOHANG);
    while (rc < 0 && errno == EINTR);
    if (rc == 0) return;  // still running
    m_bEnded = true;
    if (rc < 0) return;  // reaped elsewhere: the code is not known
    if (WIFEXITED(status))
        m_nExitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        m_nExitCode = 128 + WTERMSIG(status);
}

bool CProcess::Wait(unsigned timeoutMs) {
    if (m_bEnded) return true;
    if (m_nIdHandle >= 0) {
        const int ms =
            timeoutMs == kWaitInfinite ? -1 : static_cast<int>(std::min<unsigned>(timeoutMs, INT_MAX));
        pollfd pfd{m_nIdHandle, POLLIN, 0};
        int rc;
        do rc = ::poll(&pfd, 1, ms);
        while (rc < 0 && errno == EINTR);
        if (rc > 0) Reap(true);
        return m_bEnded;
    }
    // Without a process descriptor: look every few milliseconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Reap(false);
        if (m_bEnded) return true;
        if (timeoutMs != kWaitInfinite && std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool CProcess::Terminate() {
    if (m_bEnded || Wait(0)) return false;
    // The process is ours and not yet reaped, so its id cannot have passed to another.
    return ::kill(static_cast<pid_t>(m_nId), SIGKILL) == 0;
}

std::wstring FindProgramOnPath(const std::wstring& name) {
    const std::string utf8 = WideToUtf8(name);
    if (utf8.empty() || utf8.find('/') != std::string::npos) return L"";
    const char* path = ::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // Only absolute folders: an empty or relative entry would mean the current folder.
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder + "/" + utf8;
            struct stat st {};
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return Utf8ToWide(candidate);
        }
        start = end + 1;
    }
    return L"";
}

}  // namespace platform
