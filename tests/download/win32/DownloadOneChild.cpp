/*
 * Runs a separate download program as a child process for tests, sends its standard output and
 * error to a log file, and then polls it, waits for it with a time limit, or ends it. Start and
 * StartCheck build the argument line and pass it to Spawn, which returns the process handle or
 * null. Running records the exit code once the child has ended and releases the handle. Wait polls
 * Running and calls Kill on timeout, and the destructor also calls Kill. A null m_hProcess means
 * there is no child, or that it has already been reaped.
 */
#include "DownloadOneChild.h"

#include <windows.h>

#include <thread>

#include "platform/CommandLine.h"

using platform::QuoteArgument;

CDownloadOneChild::~CDownloadOneChild() {
    Kill();
}

namespace {

HANDLE Spawn(const std::wstring& arguments, const std::filesystem::path& log);

}  // namespace

bool CDownloadOneChild::Start(const std::string& url, const std::filesystem::path& output,
                              const std::filesystem::path& caFile, int connections,
                              const std::filesystem::path& log) {
    // Each byte of the URL becomes one wide character, so non-ASCII bytes are not decoded as
    // UTF-8.
    m_hProcess =
        Spawn(QuoteArgument(std::wstring(url.begin(), url.end())) + L" " + QuoteArgument(output.wstring()) +
                  L" " + QuoteArgument(caFile.wstring()) + L" " + std::to_wstring(connections),
              log);
    return m_hProcess != nullptr;
}

bool CDownloadOneChild::StartCheck(const std::string& url, const std::filesystem::path& caFile,
                                   const std::filesystem::path& log) {
    m_hProcess = Spawn(L"--check " + QuoteArgument(std::wstring(url.begin(), url.end())) + L" " +
                           QuoteArgument(caFile.wstring()),
                       log);
    return m_hProcess != nullptr;
}

namespace {

HANDLE Spawn(const std::wstring& arguments, const std::filesystem::path& log) {
    // The log handle has to be inheritable, and CreateProcessW is called with inheritance on;
    // without both, the child could not write to the log.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = ::CreateFileW(log.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return nullptr;
    const std::wstring program = std::filesystem::path(MOVELO_DOWNLOAD_ONE).wstring();
    std::wstring line = QuoteArgument(program) + L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION info{};
    const BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    ::CloseHandle(out);
    // The parent's copy of the log handle was closed above whether or not the start succeeded, and
    // the child keeps its own inherited copy.
    if (!started) return nullptr;
    ::CloseHandle(info.hThread);
    return info.hProcess;
}

}  // namespace

bool CDownloadOneChild::Running() {
    if (m_hProcess == nullptr) return false;
    if (::WaitForSingleObject(m_hProcess, 0) == WAIT_TIMEOUT) return true;
    DWORD code = 0;
    // If the exit code cannot be read, -1 is stored, which is the same value that Kill leaves
    // behind.
    m_nExitCode = ::GetExitCodeProcess(m_hProcess, &code) ? code : static_cast<DWORD>(-1);
    ::CloseHandle(m_hProcess);
    m_hProcess = nullptr;
    return false;
}

int CDownloadOneChild::Wait(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            Kill();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return static_cast<int>(m_nExitCode);
}

void CDownloadOneChild::Kill() {
    if (m_hProcess == nullptr) return;
    ::TerminateProcess(m_hProcess, static_cast<UINT>(-1));
    ::WaitForSingleObject(m_hProcess, INFINITE);
    ::CloseHandle(m_hProcess);
    m_hProcess = nullptr;
    m_nExitCode = static_cast<DWORD>(-1);
}
