#include "platform/FinalPath.h"

#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/FilePath.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

bool IsSeparator(wchar_t c) {
#ifdef _WIN32
    return c == L'\\' || c == L'/';
#else
    return c == L'/';
#endif
}

std::wstring WithoutTrailingSeparators(std::wstring path) {
    while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
    return path;
}

bool Truncate(int fd) {
#ifdef _WIN32
    return ::_chsize_s(fd, 0) == 0;
#else
    return ::ftruncate(fd, 0) == 0;
#endif
}

// The mode that opens the file once it exists, for the second open of OpenFileIn.
FileMode ExistingMode(FileMode mode) {
    return mode == FileMode::Write ? FileMode::WriteExisting : mode;
}

int Refuse(int fd, bool made) {
    if (made) DeleteOpenFile(fd);
    ::close(fd);
    errno = ELOOP;
    return -1;
}

}  // namespace

std::wstring FolderOfPath(const std::wstring& path) {
    const std::wstring trimmed = WithoutTrailingSeparators(path);
    size_t end = trimmed.size();
    while (end > 0 && !IsSeparator(trimmed[end - 1])) --end;
    if (end == 0) return L"";
    return WithoutTrailingSeparators(trimmed.substr(0, end));
}

bool OpenFileLiesIn(int fd, const std::wstring& folder) {
    const std::wstring file = FinalPathOfOpenFile(fd);
    const std::wstring checked = CheckedFolderPath(folder);
    return !file.empty() && !checked.empty() && SameFileName(FolderOfPath(file), checked);
}

bool MakeCheckedFolder(const std::wstring& folder) {
    if (folder.empty()) return false;
    // The nearest folder that exists decides where the new ones land: it must be reached by no
    // link, or they would be made wherever the link points.
    std::wstring existing = WithoutTrailingSeparators(folder);
    std::error_code ec;
    while (!existing.empty() && !fs::exists(fs::symlink_status(ToPath(existing), ec)))
        existing = FolderOfPath(existing);
    if (existing.empty() || CheckedFolderPath(existing).empty()) return false;
    fs::create_directories(ToPath(folder), ec);
    return !CheckedFolderPath(folder).empty();
}

int OpenFileIn(const std::wstring& path, const std::wstring& folder, FileMode mode, FileAccessRights rights) {
    if (!SameFileName(FolderOfPath(path), WithoutTrailingSeparators(folder))) {
        errno = EINVAL;
        return -1;
    }
    const fs::path file = ToPath(path);
    if (mode == FileMode::Read || mode == FileMode::WriteExisting) {
        const int fd = OpenFile(file, mode, FileLinks::Refuse, rights);
        if (fd < 0 || OpenFileLiesIn(fd, folder)) return fd;
        return Refuse(fd, false);
    }
    // Made here or opened as it stands: only a file made by this very open may be deleted when
    // it lands in the wrong place.
    int fd = OpenFile(file, FileMode::CreateNew, FileLinks::Refuse, rights);
    if (fd >= 0) {
        if (!OpenFileLiesIn(fd, folder)) return Refuse(fd, true);
        if (mode == FileMode::CreateNew) return fd;
        ::close(fd);
    } else if (errno != EEXIST || mode == FileMode::CreateNew) {
        return -1;
    }
    fd = OpenFile(file, ExistingMode(mode), FileLinks::Refuse, rights);
    if (fd < 0) return -1;
    if (!OpenFileLiesIn(fd, folder)) return Refuse(fd, false);
    if (mode == FileMode::Write && !Truncate(fd)) {
        ::close(fd);
        errno = EIO;
        return -1;
    }
    if (mode == FileMode::Append && !SeekToEnd(fd)) {
        ::close(fd);
        errno = EIO;
        return -1;
    }
    return fd;
}

}  // namespace platform
