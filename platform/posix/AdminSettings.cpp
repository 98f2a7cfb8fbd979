#include "platform/AdminSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileDescriptor.h"
#include "platform/ProfileSection.h"
#include "platform/TextConv.h"

namespace platform {
namespace {

constexpr size_t kMaxSettingsBytes = 64 * 1024;

// Why a file or folder with this status is not the administrator's alone; empty when it is.
std::string NotAdminOnly(const struct stat& st, unsigned owner, const std::string& what) {
    if (st.st_uid != owner) return what + " is not owned by " + (owner == 0 ? "root" : "the expected owner");
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return what + " may be written by group or others";
    return "";
}

}  // namespace

CSettingsFile::CSettingsFile(std::wstring root, unsigned owner)
    : m_strRoot(std::move(root)), m_nOwner(owner) {}

std::wstring CSettingsFile::Path() const {
    return m_strRoot + L"/etc/vantorel-movelo/settings.ini";
}

AdminSettingsRead CSettingsFile::Read(const std::vector<std::wstring>& names) {
    AdminSettingsRead read;
    const std::string path = WideToUtf8(Path());
    const std::string folder = path.substr(0, path.find_last_of('/'));
    read.place = "file " + path;

    // The folder first: whoever may write it may swap the file between our checks and the read.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return read;  // no settings: nothing to say
    std::string why =
        S_ISDIR(st.st_mode) ? NotAdminOnly(st, m_nOwner, "its folder") : "its folder is not a folder";
    if (why.empty()) {
        // No link at the final name, no waiting on a pipe; the checks are made on what was opened.
        CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.Get() < 0) {
            if (errno == ENOENT) return read;
            why = errno == ELOOP ? "it is a link" : "it cannot be opened";
        } else if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            why = "it is not a regular file";
        } else if (why = NotAdminOnly(st, m_nOwner, "it"); why.empty()) {
            if (st.st_size > static_cast<off_t>(kMaxSettingsBytes)) {
                why = "it is larger than 64 KiB";
            } else {
                std::string bytes(static_cast<size_t>(st.st_size), '\0');
                size_t got = 0;
                while (got < bytes.size()) {
                    const ssize_t n = ::read(fd.Get(), bytes.data() + got, bytes.size() - got);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) break;
                    got += static_cast<size_t>(n);
                }
                bytes.resize(got);
                for (const std::wstring& entry : ParseProfileSectionLines(L"Settings", bytes)) {
                    const size_t eq = entry.find(L'=');
                    if (eq == std::wstring::npos || eq == 0) continue;
                    const std::wstring key = entry.substr(0, eq);
                    const std::wstring value = entry.substr(eq + 1);
                    for (const std::wstring& name : names)
                        if (key == name && !value.empty() && read.values.count(name) == 0)
                            read.values[name] = value;
                }
                return read;
            }
        }
    }
    read.notes.push_back("not used: " + why);
    return read;
}

}  // namespace platform
