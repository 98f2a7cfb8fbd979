#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <thread>

#include "platform/FileOpen.h"
#include "platform/FilePath.h"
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

// Everything here runs between fork and exec, so it uses only async-signal-safe calls.
[[noreturn]] void RunChild(int image, char* const argv[], int errorPipe) {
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
    ::fexecve(image, argv, environ);
    const int error = errno;
    [[maybe_unused]] ssize_t n = ::write(errorPipe, &error, sizeof error);
    ::_exit(127);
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
    int childError = 0;
    ssize_t n;
    do n = ::read(errorPipe[0], &childError, sizeof childError);
    while (n < 0 && errno == EINTR);
    ::close(errorPipe[0]);
    if (n > 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return nullptr;
    }
    return std::unique_ptr<CProcess>(new CProcess(pid, OpenIdHandle(pid)));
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

WaitOutcome WaitForProcessOrEvent(CProcess& process, CNamedEvent& event, unsigned timeoutMs) {
    // A process and a semaphore cannot be waited on together: wait on the event in short slices
    // and look at the process between them.
    constexpr unsigned kSliceMs = 10;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (process.Wait(0)) return WaitOutcome::ProcessEnded;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        const unsigned spent = static_cast<unsigned>(elapsed.count());
        const bool last = timeoutMs != kWaitInfinite && spent >= timeoutMs;
        const unsigned slice =
            timeoutMs == kWaitInfinite ? kSliceMs : (last ? 0 : std::min(kSliceMs, timeoutMs - spent));
        if (event.Wait(slice)) return WaitOutcome::EventSignalled;
        if (last) return WaitOutcome::TimedOut;
    }
}

}  // namespace platform
