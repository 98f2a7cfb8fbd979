#include "platform/FileOpen.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/FileDescriptor.h"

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
    return O_RDONLY;
}

const char* StreamMode(FileMode mode) {
    switch (mode) {
        case FileMode::Read:
            return "rb";
        case FileMode::ReadWrite:
            return "rb+";
        case FileMode::Write:
        case FileMode::WriteExisting:
        case FileMode::CreateNew:
            return "wb";
        case FileMode::Append:
            return "ab+";
    }
    return "rb";
}

}  // namespace

int OpenFile(const std::filesystem::path& path, FileMode mode, FileLinks links, FileAccessRights rights) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    int flags = ModeFlags(mode) | O_CLOEXEC | O_NOCTTY;
    if (links == FileLinks::Refuse) flags |= O_NOFOLLOW | O_NONBLOCK;
    const mode_t permissions = rights == FileAccessRights::OwnerOnly ? 0600 : 0644;
    for (;;) {
        const int fd = ::open(path.c_str(), flags, permissions);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

std::FILE* OpenFileStream(const std::filesystem::path& path, FileMode mode) {
    const int fd = OpenFile(path, mode);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, StreamMode(mode));
    if (stream == nullptr) ::close(fd);
    return stream;
}

bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes, uintmax_t limit) {
    bytes.clear();
    CFileDescriptor fd(OpenFile(path, FileMode::Read));
    if (fd.Get() < 0) return false;
    char buffer[65536];
    while (bytes.size() < limit) {
        const uintmax_t want = std::min<uintmax_t>(sizeof buffer, limit - bytes.size());
        const ssize_t n = ::read(fd.Get(), buffer, static_cast<size_t>(want));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

bool RegularFileSize(const std::filesystem::path& path, uintmax_t& size) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    size = std::filesystem::file_size(path, ec);
    return !ec;
}

}  // namespace platform
