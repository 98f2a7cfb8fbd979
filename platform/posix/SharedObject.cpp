/*
 * Backs named objects shared between processes of one user: shm_open regions read and written by
 * offset, or FIFOs under /dev/shm at the same names. Create and CreatePipe make a fresh object,
 * replacing a leftover, and mark the instance as creator so its destructor removes the name. Open
 * and OpenPipe accept only an existing object owned by this effective user with no group or other
 * rights. Read and Write go through pread and pwrite on the descriptor rather than a mapping, and
 * Write refuses to go past the current size.
 */
#include "platform/SharedObject.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// Where shm_open keeps its names; the pipes live beside them under the same names.
constexpr const char* kSharedFolder = "/dev/shm";

// A name such as "/a" becomes "/dev/shm/a".
std::string PipePath(const std::string& systemName) {
    return kSharedFolder + systemName;
}

// Exclusive creation; a leftover of the same name is removed and creation tried again.
int CreateFresh(const std::string& name) {
    // Each EEXIST removes the old name and tries again; a name that keeps reappearing gives -1
    // after three tries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
        if (::shm_unlink(name.c_str()) != 0 && errno != ENOENT) return -1;  // someone else's: do not use it
    }
    return -1;
}

bool MakeFreshPipe(const std::string& path) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::mkfifo(path.c_str(), 0600) == 0) return true;
        if (errno != EEXIST) return false;
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    }
    return false;
}

// Ours alone: this user's, and nobody else may read or write it.
bool IsPrivate(const struct stat& st) {
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Keeps the errno of the step that failed for the caller, rather than close's.
void CloseKeepingErrno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

}  // namespace

// Only the creator removes the name; descriptors already open in other processes stay usable.
CSharedObject::~CSharedObject() {
    ::close(m_fd);
    if (!m_bCreator) return;
    if (m_bPipe)
        ::unlink(PipePath(m_strName).c_str());
    else
        ::shm_unlink(m_strName.c_str());
}

std::unique_ptr<CSharedObject> CSharedObject::Create(const std::string& systemName, size_t size) {
    if (systemName.empty() || size == 0) return nullptr;
    const int fd = CreateFresh(systemName);
    if (fd < 0) return nullptr;
    // fchmod sets exactly 0600 whatever the umask removed, and ftruncate sizes the new object
    // filled with zero bytes, so every field starts at zero.
    if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::shm_unlink(systemName.c_str());
        CloseKeepingErrno(fd);
        return nullptr;
    }
    return std::unique_ptr<CSharedObject>(new CSharedObject(systemName, fd, true, false));
}

std::unique_ptr<CSharedObject> CSharedObject::Open(const std::string& systemName, size_t minSize) {
    if (systemName.empty()) return nullptr;
    const int fd = ::shm_open(systemName.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    struct stat st {};
    // An object smaller than minSize, such as 3 bytes when 5 are asked, is refused, so fixed
    // offsets exist when it is opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !IsPrivate(st) || st.st_size <= 0 ||
        static_cast<size_t>(st.st_size) < minSize) {
        CloseKeepingErrno(fd);
        return nullptr;
    }
    return std::unique_ptr<CSharedObject>(new CSharedObject(systemName, fd, false, false));
}

std::unique_ptr<CSharedObject> CSharedObject::CreatePipe(const std::string& systemName) {
    if (systemName.empty()) return nullptr;
    const std::string path = PipePath(systemName);
    if (!MakeFreshPipe(path)) return nullptr;
    // Both ends in one descriptor: opening never waits for a partner, writing never finds none.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    // No IsPrivate check here: fchmod has just set the mode, so only the owner is compared.
    if (fd < 0 || ::fchmod(fd, 0600) != 0 || ::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) ||
        st.st_uid != ::geteuid()) {
        ::unlink(path.c_str());
        if (fd >= 0) CloseKeepingErrno(fd);
        return nullptr;
    }
    return std::unique_ptr<CSharedObject>(new CSharedObject(systemName, fd, true, true));
}

std::unique_ptr<CSharedObject> CSharedObject::OpenPipe(const std::string& systemName) {
    if (systemName.empty()) return nullptr;
    // Without O_CREAT only an existing pipe opens; O_NOFOLLOW refuses a symbolic link at the path.
    const int fd = ::open(PipePath(systemName).c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || !IsPrivate(st)) {
        CloseKeepingErrno(fd);
        return nullptr;
    }
    return std::unique_ptr<CSharedObject>(new CSharedObject(systemName, fd, false, true));
}

size_t CSharedObject::Size() const {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || st.st_size < 0) return 0;
    return static_cast<size_t>(st.st_size);
}

// pread may return fewer bytes than asked, so it loops; on false, out may hold a partial read.
bool CSharedObject::Read(size_t offset, void* out, size_t length) const {
    auto* bytes = static_cast<char*>(out);
    while (length > 0) {
        const ssize_t n = ::pread(m_fd, bytes, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // the end came first: the object was shrunk
        bytes += n;
        offset += static_cast<size_t>(n);
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool CSharedObject::Write(size_t offset, const void* data, size_t length) {
    // A write past the end would grow the object again with zeros where its fields were.
    const size_t size = Size();
    // Written as length > size - offset so the sum cannot overflow: with size 5 and offset 4,
    // length 1 passes and length 2 fails.
    if (offset > size || length > size - offset) return false;
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::pwrite(m_fd, bytes, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        offset += static_cast<size_t>(n);
        length -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace platform
