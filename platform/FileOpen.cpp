// The parts of file access that need no platform call of their own.
#include "platform/FileOpen.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/FileDescriptor.h"

namespace platform {
namespace {

// OpenFile has already created, emptied or positioned the file, so Write, WriteExisting and
// CreateNew can share "wb"; fdopen does not truncate.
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
    // Reached only for a value outside the enumeration.
    return "rb";
}

}  // namespace

bool SeekToEnd(int fd) {
#ifdef _WIN32
    // off_t is 32 bits with the Microsoft C runtime.
    return ::_lseeki64(fd, 0, SEEK_END) >= 0;
#else
    return ::lseek(fd, 0, SEEK_END) >= 0;
#endif
}

bool IsNoSpaceError(int error) {
#ifdef EDQUOT
    // Not every C runtime defines EDQUOT, which is why this test is guarded.
    if (error == EDQUOT) return true;
#endif
    return error == ENOSPC;
}

// The stream takes over the descriptor of the platform's own open (binary, not inherited).
std::FILE* OpenFileStream(const std::filesystem::path& path, FileMode mode) {
    const int fd = OpenFile(path, mode);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, StreamMode(mode));
    // The descriptor is closed here only when no stream took it; once fdopen succeeds, closing the
    // stream closes it.
    if (stream == nullptr) ::close(fd);
    return stream;
}

bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes, uintmax_t limit) {
    bytes.clear();
    CFileDescriptor fd(OpenFile(path, FileMode::Read));
    if (fd.Get() < 0) return false;
    char buffer[65536];
    // Each read asks for at most the buffer or what is left of the limit: a limit of 100000 reads
    // 65536, then at most 34464. After a failed read, bytes keeps what was read before it.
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
    // is_regular_file follows links and also reports false on any error.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    size = std::filesystem::file_size(path, ec);
    return !ec;
}

}  // namespace platform
