#include "DownloadOneChild.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

extern char** environ;

CDownloadOneChild::~CDownloadOneChild() {
    Kill();
}

bool CDownloadOneChild::Start(const std::string& url, const std::filesystem::path& output,
                              const std::filesystem::path& caFile, int connections,
                              const std::filesystem::path& log) {
    const std::string out = output.string(), ca = caFile.string(), count = std::to_string(connections),
                      logPath = log.string();
    std::vector<char*> argv = {const_cast<char*>(MOVELO_DOWNLOAD_ONE), const_cast<char*>(url.c_str()),
                               const_cast<char*>(out.c_str()),         const_cast<char*>(ca.c_str()),
                               const_cast<char*>(count.c_str()),       nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned = posix_spawn(&m_pid, MOVELO_DOWNLOAD_ONE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) m_pid = -1;
    return spawned == 0;
}

bool CDownloadOneChild::Running() {
    if (m_pid <= 0) return false;
    if (::waitpid(m_pid, &m_nStatus, WNOHANG) == 0) return true;
    m_pid = -1;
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
    return WIFEXITED(m_nStatus) ? WEXITSTATUS(m_nStatus) : -1;
}

void CDownloadOneChild::Kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &m_nStatus, 0);
    m_pid = -1;
}
