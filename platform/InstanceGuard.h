#pragma once
// The single-instance guard: a named token that one process at a time can hold, released when
// that process ends however it ends. On Linux an exclusive flock on "<folder>/<name>.lock";
// the descriptor is not inherited by child processes. On Windows a named file mapping of the
// session ("<name>"; `folder` is not used), whose existence is the token.
#include <memory>
#include <string>

namespace platform {

class CInstanceGuard {
public:
    ~CInstanceGuard();
    CInstanceGuard(const CInstanceGuard&) = delete;
    CInstanceGuard& operator=(const CInstanceGuard&) = delete;

    // Tries to take the guard. Returns null when another holder has it (or the lock file cannot
    // be opened, which counts the same: the caller does not run twice).
    static std::unique_ptr<CInstanceGuard> TryAcquire(const std::wstring& folder, const std::wstring& name);

private:
#ifdef _WIN32
    explicit CInstanceGuard(void* handle) : m_handle(handle) {}
    void* m_handle;
#else
    explicit CInstanceGuard(int fd) : m_fd(fd) {}
    int m_fd;
#endif
};

}  // namespace platform
