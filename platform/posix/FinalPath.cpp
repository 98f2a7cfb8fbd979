/*
 * Finds where an open descriptor really lives through its /proc/self/fd link, and uses that to
 * make sure the folder or file acted on is the one that was checked. CheckedFolderPath resolves a
 * folder's final path. For root it refuses a folder whose final path differs from its given
 * spelling. RemoveFileIn and DeleteOpenFile compare the device and inode of what is held open with
 * what the name shows now, and unlink only on a match.
 */
#include "platform/FinalPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/FileDescriptor.h"
#include "platform/TextConv.h"

namespace platform {
namespace {

std::string Readlink(const std::string& link) {
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    // A result that fills the whole buffer may be cut short, so it is refused like an error. An
    // empty string means failure.
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) return "";
    target.resize(static_cast<size_t>(n));
    return target;
}

std::string FinalPathOfDescriptor(int fd) {
    struct stat st {};
    // A file with no links left has been deleted, so its path names nothing.
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) return "";
    return Readlink("/proc/self/fd/" + std::to_string(fd));
}

// The folder as given, lexically: no "." or ".." and no trailing "/".
std::string Lexical(const std::string& folder) {
    std::string normal = std::filesystem::path(folder).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

bool SameEntry(const struct stat& a, const struct stat& b) {
    // The same device and inode mean the same file, whatever name reached it.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::wstring FinalPathOfOpenFile(int fd) {
    return Utf8ToWide(FinalPathOfDescriptor(fd));
}

std::wstring CheckedFolderPath(const std::wstring& folder) {
    const std::string given = WideToUtf8(folder);
    // Relative paths are refused.
    if (given.empty() || given[0] != '/') return L"";
    CFileDescriptor dir(::open(given.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    // If the open failed, the descriptor is -1 and the final path comes back empty.
    const std::string final = FinalPathOfDescriptor(dir.Get());
    if (final.empty()) return L"";
    // Only root crosses a boundary here: a user's own links (a Downloads folder on another disk)
    // are the user's business.
    if (::geteuid() == 0 && final != Lexical(given)) return L"";
    return Utf8ToWide(final);
}

bool RemoveFileIn(const std::wstring& path, const std::wstring& folder) {
    const std::string file = WideToUtf8(path);
    const size_t slash = file.find_last_of('/');
    // There must be a slash with a name after it; "/tmp/" fails, for example.
    if (slash == std::string::npos || slash + 1 >= file.size()) return false;
    const std::string name = file.substr(slash + 1);
    // The file must lie directly in the given folder, compared lexically: "/a/b/../c/f" with the
    // folder "/a/c" passes.
    if (name == "." || name == ".." || Lexical(file.substr(0, slash + 1)) != Lexical(WideToUtf8(folder)))
        return false;
    const std::string checked = WideToUtf8(CheckedFolderPath(folder));
    if (checked.empty()) return false;
    // The folder as opened is the one checked and the one the name is removed from.
    CFileDescriptor dir(::open(WideToUtf8(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0 || FinalPathOfDescriptor(dir.Get()) != checked) return false;
    // O_PATH with O_NOFOLLOW opens a link as itself, so the regular-file check below refuses it.
    CFileDescriptor opened(::openat(dir.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat held {
    }, named{};
    if (opened.Get() < 0 || ::fstat(opened.Get(), &held) != 0 || !S_ISREG(held.st_mode)) return false;
    // The name is checked again through the held folder, so a file swapped in after the open is
    // not removed.
    if (::fstatat(dir.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameEntry(held, named))
        return false;
    return ::unlinkat(dir.Get(), name.c_str(), 0) == 0;
}

bool DeleteOpenFile(int fd) {
    const std::string final = FinalPathOfDescriptor(fd);
    struct stat opened {
    }, named{};
    // The path read back must still lead to the same file that is open before it is unlinked.
    if (final.empty() || ::fstat(fd, &opened) != 0 || ::lstat(final.c_str(), &named) != 0 ||
        !SameEntry(opened, named))
        return false;
    return ::unlink(final.c_str()) == 0;
}

}  // namespace platform
