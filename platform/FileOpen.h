#pragma once
// Every file the installer opens is opened here, in the platform's own way: always binary (the
// Microsoft C runtime would otherwise turn 0x0A into 0x0D 0x0A and stop reading at 0x1A), never
// inherited by the setups we start, and, where the caller asks, refusing a link at the final name.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

namespace platform {

enum class FileMode {
    Read,           // an existing file, read only
    ReadWrite,      // read and write, made when missing, kept as it is
    Write,          // write only, made when missing, emptied when present
    WriteExisting,  // write only, an existing file kept as it is
    CreateNew,      // write only, fails when anything has the name already
    Append,         // read and append, made when missing
};

enum class FileLinks {
    Follow,
    // A link at the final name fails the open, and a pipe there does not make it wait.
    Refuse,
};

enum class FileAccessRights {
    Shared,     // a file made may be read by everyone
    OwnerOnly,  // a file made is for this user alone
};

// A descriptor, or -1 with errno set.
int OpenFile(const std::filesystem::path& path, FileMode mode, FileLinks links = FileLinks::Follow,
             FileAccessRights rights = FileAccessRights::Shared);

// The same as a C stream; nullptr on failure.
std::FILE* OpenFileStream(const std::filesystem::path& path, FileMode mode);

// Reads the whole file, or its first `limit` bytes. False when it cannot be opened or read.
bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes,
                   uintmax_t limit = std::numeric_limits<uintmax_t>::max());

// The size of a regular file; false for anything else and for a file that cannot be asked. 64 bits
// on every platform (off_t is 32 bits with mingw).
bool RegularFileSize(const std::filesystem::path& path, uintmax_t& size);

// Moves a descriptor to the end of its file, past 4 GiB as well. False on failure.
bool SeekToEnd(int fd);

// Takes an exclusive lock on the whole open file, waiting for another holder (another process
// too) to let it go; the lock ends when the descriptor is closed. False when it cannot be taken.
bool LockWholeFile(int fd);
// Whether a failed write's error number means the disk (or the user's quota) is full.
bool IsNoSpaceError(int error);

}  // namespace platform
