#pragma once
// The single-instance guard: a named token that one process at a time can hold, released when
// that process ends however it ends. The holder's process id is kept with the token, so that a
// second start can bring the holder's window forward (Windows).
//
// Linux: an exclusive flock on "<folder>/<name>.lock" (the caller's runtime folder, so per user);
// the descriptor is not inherited by child processes.
// Windows: a named file mapping whose existence is the token, machine-wide ("Global\<name>")
// when elevated, owned by and open to SYSTEM and the Administrators only; not elevated, in the
// session ("Local\<name>") and open to this user alone. `folder` is not used there. A mapping of
// that name that no installer made (another owner, another kind of object, or one we may not
// open) holds nothing: it was put there to keep the installer from running, and is logged and
// passed by.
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

    // Called by a second instance that found the guard held: brings the holder's top-level window
    // to the front (restored when minimised). False when the holder or its window cannot be found
    // (another session or desktop, no window yet) or the platform cannot do it (Linux: X gives no
    // program the right to raise another's window without a window manager's help). Any thread.
    static bool ShowHolderWindow(const std::wstring& folder, const std::wstring& name);

private:
#ifdef _WIN32
    explicit CInstanceGuard(void* handle) : m_handle(handle) {}
    void* m_handle;  // null: the name was taken by something that is not an installer
#else
    explicit CInstanceGuard(int fd) : m_fd(fd) {}
    int m_fd;
#endif
};

}  // namespace platform
