/*
 * Opens files with open() flags chosen from FileMode and FileLinks, retrying when a signal
 * interrupts the call, and takes an exclusive lock on a whole file. Every descriptor it opens is
 * closed on exec and never becomes a controlling terminal.
 */
#include "platform/FileOpen.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

int ModeFlags(FileMode mode) {
    switch (mode) {
        case FileMode::Read:
            return O_RDONLY;
        case FileMode::ReadWrite:
            return O_RDWR | O_CREAT;
        case FileMode::Write:
            return O_WRONLY | O_CREAT | O_TRUNC;
        case FileMode::WriteExisting:
            return O_WRONLY;
        case FileMode::CreateNew:
            return O_WRONLY | O_CREAT | O_EXCL;
        case FileMode::Append:
            return O_RDWR | O_CREAT | O_APPEND;
    }
    // A value outside the enumerators opens the file read-only.
    return O_RDONLY;
}

}  // namespace

int OpenFile(const std::filesystem::path& path, FileMode mode, FileLinks links, FileAccessRights rights) {
    // An empty path fails the way a missing file does, with errno set to ENOENT.
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    int flags = ModeFlags(mode) | O_CLOEXEC | O_NOCTTY;
    // O_NOFOLLOW refuses a link at the final name, and O_NONBLOCK keeps open from waiting on a
    // pipe.
    if (links == FileLinks::Refuse) flags |= O_NOFOLLOW | O_NONBLOCK;
    // The permissions apply only when open creates the file.
    const mode_t permissions = rights == FileAccessRights::OwnerOnly ? 0600 : 0644;
    for (;;) {
        const int fd = ::open(path.c_str(), flags, permissions);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

bool LockWholeFile(int fd) {
    for (;;) {
        // This waits until the lock is held; only an interruption is retried.
        if (::flock(fd, LOCK_EX) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace platform
