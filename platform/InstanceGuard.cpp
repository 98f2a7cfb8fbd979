/*
 * Takes a per-user single-instance lock as an exclusive, non-blocking flock on a lock file, held
 * by the returned object's descriptor until it is closed.
 */
#include "platform/InstanceGuard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/TextConv.h"

namespace platform {

CInstanceGuard::~CInstanceGuard() {
    if (m_fd >= 0) ::close(m_fd);
}

std::unique_ptr<CInstanceGuard> CInstanceGuard::TryAcquire(const std::wstring& folder, const std::wstring& name) {
    const std::string utf8Name = WideToUtf8(name);
    if (utf8Name.empty() || utf8Name.find('/') != std::string::npos) return nullptr;
    const std::string path = WideToUtf8(folder) + "/" + utf8Name + ".lock";
    // O_NOFOLLOW fails on a symbolic link at the file's name; O_CLOEXEC closes the descriptor, and
    // with it the lock, in any program the process execs.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<CInstanceGuard>(new CInstanceGuard(fd));
}

}  // namespace platform
