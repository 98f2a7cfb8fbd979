/*
 * Creates and opens POSIX shared-memory objects by name and maps them read-write and shared.
 * Create always starts from a fresh object: CreateFresh insists on exclusive creation, unlinking a
 * leftover of the same name between tries, and the object is then restricted to its owner, sized
 * and mapped. Any failure after creation unlinks the name again. Open maps an existing object at
 * its current size only after fstat shows it is a regular object of this effective user, with no
 * group or other permission bits, and holds at least minSize bytes. The destructor unmaps the
 * view, and only the creator removes the name.
 */
#include "platform/SharedObject.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileDescriptor.h"

namespace platform {
namespace {

uint8_t* MapShared(int fd, size_t size) {
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return view == MAP_FAILED ? nullptr : static_cast<uint8_t*>(view);
}

// Exclusive creation; a leftover of the same name is removed and creation tried again.
int CreateFresh(const std::string& name) {
    // The name can reappear between an unlink and the next exclusive open, so the loop gives up
    // after three tries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
        if (::shm_unlink(name.c_str()) != 0 && errno != ENOENT) return -1;  // someone else's: do not use it
    }
    return -1;
}

}  // namespace

CSharedObject::~CSharedObject() {
    if (m_pView != nullptr) ::munmap(m_pView, m_nSize);
    if (m_bCreator) ::shm_unlink(m_strName.c_str());
}

std::unique_ptr<CSharedObject> CSharedObject::Create(const std::string& systemName, size_t size) {
    if (systemName.empty() || size == 0) return nullptr;
    CFileDescriptor fd(CreateFresh(systemName));
    if (fd.Get() < 0) return nullptr;
    uint8_t* view = nullptr;
    // fchmod sets 0600 again because the mode given to shm_open is reduced by the process umask;
    // sizing and mapping happen only after it succeeds.
    if (::fchmod(fd.Get(), 0600) == 0 && ::ftruncate(fd.Get(), static_cast<off_t>(size)) == 0)
        view = MapShared(fd.Get(), size);
    if (view == nullptr) {
        ::shm_unlink(systemName.c_str());
        return nullptr;
    }
    return std::unique_ptr<CSharedObject>(new CSharedObject(systemName, view, size, true));
}

std::unique_ptr<CSharedObject> CSharedObject::Open(const std::string& systemName, size_t minSize) {
    if (systemName.empty()) return nullptr;
    // Without O_CREAT only an existing object is opened, and O_NOFOLLOW refuses a symbolic link.
    CFileDescriptor fd(::shm_open(systemName.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0));
    if (fd.Get() < 0) return nullptr;
    struct stat st {};
    // A size of zero is also rejected, which covers an object whose creator has not yet sized it
    // with ftruncate.
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0 || st.st_size <= 0 || static_cast<size_t>(st.st_size) < minSize)
        return nullptr;
    // The mapping covers the object's full current size, which may be larger than minSize.
    const size_t size = static_cast<size_t>(st.st_size);
    uint8_t* view = MapShared(fd.Get(), size);
    if (view == nullptr) return nullptr;
    return std::unique_ptr<CSharedObject>(new CSharedObject(systemName, view, size, false));
}

}  // namespace platform
