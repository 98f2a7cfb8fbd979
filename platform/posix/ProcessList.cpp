/*
 * Lists running processes from the numeric entries of /proc and ends one by id, but only while it
 * still runs under the name a caller recorded. SnapshotProcesses pairs each sorted id with the
 * name from ImageNameUtf8. EndProcess compares that name again through ImageNameOf, logs through
 * LogEnding, then sends SIGKILL, going through a process descriptor when one can be opened.
 */
#include "platform/ProcessList.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "platform/FileOpen.h"
#include "platform/InstallLog.h"
#include "platform/TextConv.h"

namespace platform {
namespace {

// Nothing is ended without the log saying so, before it is. Always true.
bool LogEnding(const ProcessEntry& entry) {
    LogEvent("process",
             "ending " + WideToUtf8(entry.strImageName) + " (process " + std::to_string(entry.nId) + ")");
    return true;
}

// Accepts only nonempty all-digit text within 32 bits, so "self" and "4294967296" are skipped;
// checking after each digit keeps value far from uint64 overflow.
bool ParseId(const char* text, uint32_t& id) {
    if (*text == '\0') return false;
    uint64_t value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > UINT32_MAX) return false;
    }
    id = static_cast<uint32_t>(value);
    return true;
}

// The file name of the running program: from its executable link, else from its short name.
std::string ImageNameUtf8(uint32_t id) {
    const std::string base = "/proc/" + std::to_string(id);
    char target[PATH_MAX];
    const ssize_t n = ::readlink((base + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::string path(target, static_cast<size_t>(n));
        const std::string deleted = " (deleted)";
        // The link ends in " (deleted)" once the program's file is removed; cutting it keeps the
        // name, so "/usr/bin/app (deleted)" gives "app".
        if (path.size() > deleted.size() &&
            path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        std::string name = path.substr(path.rfind('/') + 1);
        if (name.rfind("memfd:", 0) == 0) name.erase(0, 6);  // a program started from checked bytes
        return name;
    }
    std::string name;
    ReadFileBytes(base + "/comm", name);
    // comm ends in a newline; an unreadable file leaves an empty name, which SnapshotProcesses
    // skips.
    return name.substr(0, name.find('\n'));
}

}  // namespace

bool SnapshotProcesses(std::vector<ProcessEntry>& out) {
    out.clear();
    DIR* dir = ::opendir("/proc");
    if (dir == nullptr) return false;
    std::vector<uint32_t> ids;
    while (dirent* entry = ::readdir(dir)) {
        uint32_t id = 0;
        if (ParseId(entry->d_name, id)) ids.push_back(id);
    }
    ::closedir(dir);
    std::sort(ids.begin(), ids.end());
    for (uint32_t id : ids) {
        const std::string name = ImageNameUtf8(id);
        if (name.empty()) continue;  // gone meanwhile
        out.push_back(ProcessEntry{id, Utf8ToWideLenient(name)});
    }
    return true;
}

std::wstring ImageNameOf(uint32_t id) {
    return Utf8ToWideLenient(ImageNameUtf8(id));
}

bool EndProcess(const ProcessEntry& entry, unsigned waitMs) {
    // Ids above INT_MAX would turn negative as pid_t, and kill treats 0 and negative ids as groups
    // of processes.
    if (entry.nId == 0 || entry.nId > static_cast<uint32_t>(INT_MAX)) return false;
    const pid_t pid = static_cast<pid_t>(entry.nId);
#ifdef SYS_pidfd_open
    // A process descriptor pins the process, so the name check below holds for what we signal.
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (handle >= 0) {
        bool ended = false;
        if (ImageNameOf(entry.nId) == entry.strImageName && LogEnding(entry) &&
            ::syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0) == 0) {
            ended = true;
            pollfd pfd{handle, POLLIN, 0};
            // Waits up to waitMs for the descriptor to turn readable as the process ends; the
            // return value reports only that the signal was sent.
            while (::poll(&pfd, 1, static_cast<int>(std::min<unsigned>(waitMs, INT_MAX))) < 0 &&
                   errno == EINTR) {
            }
        }
        ::close(handle);
        return ended;
    }
#endif
    if (ImageNameOf(entry.nId) != entry.strImageName) return false;
    LogEnding(entry);
    return ::kill(pid, SIGKILL) == 0;
}

}  // namespace platform
