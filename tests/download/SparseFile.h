#pragma once
// Bytes at any offset of a file, past 2 GiB as well: a write past the end leaves a hole, so a
// file of gigabytes costs only the bytes written. The C++ streams cannot do it everywhere (with
// mingw their offsets are 32 bits), so this goes through the descriptor.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/FileOpen.h"
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace sparsefile {

#ifdef _WIN32
inline bool SeekTo(int fd, uint64_t offset) {
    return _lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) == static_cast<__int64>(offset);
}
inline long Write(int fd, const char* data, size_t size) {
    return _write(fd, data, static_cast<unsigned>(size));
}
inline long Read(int fd, char* data, size_t size) {
    return _read(fd, data, static_cast<unsigned>(size));
}
inline void Close(int fd) {
    _close(fd);
}
#else
inline bool SeekTo(int fd, uint64_t offset) {
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}
inline long Write(int fd, const char* data, size_t size) {
    return ::write(fd, data, size);
}
inline long Read(int fd, char* data, size_t size) {
    return ::read(fd, data, size);
}
inline void Close(int fd) {
    ::close(fd);
}
#endif

// Writes `bytes` at `offset` of `path` (made when missing). False on any failure.
inline bool WriteAt(const std::filesystem::path& path, uint64_t offset, const std::string& bytes) {
    const int fd = platform::OpenFile(path, platform::FileMode::ReadWrite);
    if (fd < 0) return false;
    bool ok = SeekTo(fd, offset);
    for (size_t done = 0; ok && done < bytes.size();) {
        const long n = Write(fd, bytes.data() + done, bytes.size() - done);
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    Close(fd);
    return ok;
}

// Up to `size` bytes from `offset` of `path`; fewer where the file ends.
inline std::string ReadAt(const std::filesystem::path& path, uint64_t offset, size_t size) {
    std::string bytes;
    const int fd = platform::OpenFile(path, platform::FileMode::Read);
    if (fd < 0) return bytes;
    if (SeekTo(fd, offset)) {
        bytes.resize(size);
        size_t done = 0;
        for (long n; done < size && (n = Read(fd, bytes.data() + done, size - done)) > 0;)
            done += static_cast<size_t>(n);
        bytes.resize(done);
    }
    Close(fd);
    return bytes;
}

}  // namespace sparsefile
