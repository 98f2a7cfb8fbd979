/*
 * Replaces a file's contents all at once. The bytes go to a temporary file beside it and are
 * flushed to disk, then the temporary is renamed over the file, so a reader sees the old contents
 * or the new and never a half-written file.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/FileDescriptor.h"
#include "platform/FileOpen.h"

namespace platform {

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::path temp = file;
    // The process id keeps two processes that write the same file from sharing one temporary.
    temp += ".new." + std::to_string(::getpid());
    bool ok = false;
    {
        CFileDescriptor fd(OpenFile(temp, FileMode::Write, FileLinks::Refuse));
        ok = fd.Get() >= 0 && WriteAll(fd.Get(), bytes.data(), bytes.size()) && ::fsync(fd.Get()) == 0;
    }
    std::error_code ec;
    // The rename happens only after the write and the fsync have both succeeded. Otherwise the
    // temporary is removed and the file is left as it was.
    if (ok) std::filesystem::rename(temp, file, ec);
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    CFileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Syncing the folder makes the rename itself last through a crash. A folder that cannot be
    // opened does not undo the write that already succeeded.
    if (dir.Get() >= 0) ::fsync(dir.Get());
    return true;
}

}  // namespace platform
