/*
 * Keeps a second instance from running alongside. TryAcquire opens "<folder>/<name>.lock" and
 * takes an exclusive flock without waiting. The guard holds the descriptor, and with it the lock,
 * until it is destroyed.
 */
#include "platform/InstanceGuard.h"

#include <sys/file.h>
#include <unistd.h>

#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/TextConv.h"

namespace platform {

CInstanceGuard::~CInstanceGuard() {
    if (m_fd >= 0) ::close(m_fd);
}

std::unique_ptr<CInstanceGuard> CInstanceGuard::TryAcquire(const std::wstring& folder,
                                                           const std::wstring& name) {
    const std::string utf8Name = WideToUtf8(name);
    // The name must be a single path part, so the lock file stays inside the folder.
    if (utf8Name.empty() || utf8Name.find('/') != std::string::npos) return nullptr;
    const int fd = OpenFile(ToPath(folder + L"/" + name + L".lock"), FileMode::ReadWrite, FileLinks::Refuse,
                            FileAccessRights::OwnerOnly);
    if (fd < 0) return nullptr;
    // Another process holds the lock, so this fails at once and does not keep the descriptor.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<CInstanceGuard>(new CInstanceGuard(fd));
}

bool CInstanceGuard::ShowHolderWindow(const std::wstring&, const std::wstring&) {
    // There is no holder's window to bring forward here, so this always fails.
    return false;
}

}  // namespace platform
