/*
 * Runs download_one as a child process through posix_spawn, with both of its output streams sent
 * to a log file, and tracks the child by pid. Start and StartCheck both go through Spawn, which
 * fills m_pid. Running polls and reaps the child without blocking, Wait loops on Running until the
 * end or the deadline, and Kill ends the child by force. An m_pid of -1 marks that no child is
 * held.
 */
#include "DownloadOneChild.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

extern char** environ;

CDownloadOneChild::~CDownloadOneChild() {
    Kill();
}

namespace {

bool Spawn(std::vector<std::string> args, const std::filesystem::path& log, pid_t& pid) {
    const std::string logPath = log.string();
    // argv[0] is the program path. The char pointers below point into this by-value copy of args,
    // which outlives posix_spawn.
    args.insert(args.begin(), MOVELO_DOWNLOAD_ONE);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's fd 1 is the log file, truncated and readable by the owner only; fd 2 is then
    // duplicated from it, so both streams land in one file.
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned = posix_spawn(&pid, MOVELO_DOWNLOAD_ONE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) pid = -1;
    return spawned == 0;
}

}  // namespace

bool CDownloadOneChild::Start(const std::string& url, const std::filesystem::path& output,
                              const std::filesystem::path& caFile, int connections,
                              const std::filesystem::path& log) {
    return Spawn({url, output.string(), caFile.string(), std::to_string(connections)}, log, m_pid);
}

bool CDownloadOneChild::StartCheck(const std::string& url, const std::filesystem::path& caFile,
                                   const std::filesystem::path& log) {
    return Spawn({"--check", url, caFile.string()}, log, m_pid);
}

bool CDownloadOneChild::Running() {
    if (m_pid <= 0) return false;
    rusage usage{};
    // wait4 returns 0 only while the child runs. Any other return counts as its end, and ru_maxrss
    // is kept as the peak.
    if (::wait4(m_pid, &m_nStatus, WNOHANG, &usage) == 0) return true;
    m_nPeakRssKiB = usage.ru_maxrss;
    m_pid = -1;
    return false;
}

int CDownloadOneChild::Wait(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Running()) {
        // Polls every 20 ms. A child ended by a signal also gives -1 through the WIFEXITED check.
        if (std::chrono::steady_clock::now() > deadline) {
            Kill();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(m_nStatus) ? WEXITSTATUS(m_nStatus) : -1;
}

void CDownloadOneChild::Kill() {
    // A blocking waitpid reaps the killed child so no zombie is left. Setting m_pid to -1 makes
    // later calls, including the destructor's, return at once.
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &m_nStatus, 0);
    m_pid = -1;
}
