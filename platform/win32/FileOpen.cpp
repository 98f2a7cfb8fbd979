#include "platform/FileOpen.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

namespace platform {
namespace {

struct OpenPlan {
    DWORD access;
    DWORD disposition;
    int crtFlags;
    bool truncate;
};

OpenPlan PlanOf(FileMode mode) {
    switch (mode) {
        case FileMode::Read:
            return {GENERIC_READ, OPEN_EXISTING, _O_RDONLY, false};
        case FileMode::ReadWrite:
            return {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, _O_RDWR, false};
        case FileMode::Write:
            // OPEN_ALWAYS and an explicit truncation: CREATE_ALWAYS fails on a hidden file.
            return {GENERIC_WRITE, OPEN_ALWAYS, _O_WRONLY, true};
        case FileMode::WriteExisting:
            return {GENERIC_WRITE, OPEN_EXISTING, _O_WRONLY, false};
        case FileMode::CreateNew:
            return {GENERIC_WRITE, CREATE_NEW, _O_WRONLY, false};
        case FileMode::Append:
            return {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, _O_RDWR | _O_APPEND, false};
    }
    return {GENERIC_READ, OPEN_EXISTING, _O_RDONLY, false};
}

int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return ENOENT;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        default:
            return EIO;
    }
}

}  // namespace

int OpenFile(const std::filesystem::path& path, FileMode mode, FileLinks links, FileAccessRights) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    const OpenPlan plan = PlanOf(mode);
    // Shared as a POSIX file is: others may read, write, rename and delete while we hold it. The
    // handle is not inherited by the setups we start. A file made for this user alone needs no
    // ACL of its own: every file the installer makes so lies in the user's profile, whose ACL
    // is inherited.
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (links == FileLinks::Refuse) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE handle =
        ::CreateFileW(path.c_str(), plan.access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      &security, plan.disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(::GetLastError());
        return -1;
    }
    if (links == FileLinks::Refuse) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(handle, &info) ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
            ::GetFileType(handle) != FILE_TYPE_DISK) {
            ::CloseHandle(handle);
            errno = ELOOP;
            return -1;
        }
    }
    if (plan.truncate && !::SetEndOfFile(handle)) {
        errno = ErrnoOf(::GetLastError());
        ::CloseHandle(handle);
        return -1;
    }
    const int fd =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), plan.crtFlags | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        ::CloseHandle(handle);
        errno = EMFILE;
    }
    return fd;
}

bool LockWholeFile(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED from{};  // from offset 0, over every byte a file can have
    return ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &from) != 0;
}

}  // namespace platform
