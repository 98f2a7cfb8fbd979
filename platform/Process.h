#pragma once
// A child process: no terminal or console window of its own to show (its own windows show as it
// asks), standard input, output and error on the null device, no descriptors or handles of ours
// besides those, default signal handling (Linux), and our environment. Arguments are given already
// split (see CommandLine.h); the first is what the child sees as its program path. One thread at a
// time per instance.
// Windows: Start and StartFile run the program in its own folder (never ours, usually Downloads,
// where Windows would look for the DLLs it loads), with the system's default error mode, and in a
// job that ends it and everything it starts when this process ends, killed too (a program may
// break away on purpose). Linux: our current folder (the loader never looks there).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DesktopUser.h"
#include "platform/NamedEvent.h"

namespace platform {

class CSignedImage;

class CProcess {
public:
    // Does not end the process; reaps it when it has already ended.
    ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // Starts the checked bytes of `image`. Null when the process cannot be started.
    static std::unique_ptr<CProcess> Start(const CSignedImage& image, const std::vector<std::wstring>& args);
    // Starts the program file at `path` as it stands, with no signature check (tools and tests).
    static std::unique_ptr<CProcess> StartFile(const std::wstring& path,
                                               const std::vector<std::wstring>& args);
    // Starts the program file at the absolute `path` for the person at the desktop and lets it
    // go: nothing of it stays here to wait for or reap. It runs in `folder` (empty: ours) and as
    // `user` says: as we are with our environment, or as the invoking account, with its groups
    // and the environment made for it. False when nothing was started: an Unknown user, a path
    // that is not absolute, or a program that cannot be started there as that account.
    static bool StartDetached(const std::wstring& path, const std::vector<std::wstring>& args,
                              const std::wstring& folder, const DesktopUser& user);

    // True when the process has ended within `timeoutMs` (kWaitInfinite: no limit; 0: a look).
    bool Wait(unsigned timeoutMs);
    // The exit code once Wait has seen the end: the status it gave to exit (on Linux 128 plus the
    // number of the signal that ended it); -1 before that or when it cannot be known.
    int ExitCode() const { return m_nExitCode; }
    uint32_t Id() const { return m_nId; }
    // Ends the process at once. False when it had already ended or cannot be signalled.
    bool Terminate();

private:
#ifdef _WIN32
    CProcess(uint32_t id, void* handle) : m_nId(id), m_hProcess(handle) {}

    uint32_t m_nId;
    void* m_hProcess;
#else
    CProcess(int id, int idHandle) : m_nId(static_cast<uint32_t>(id)), m_nIdHandle(idHandle) {}
    static std::unique_ptr<CProcess> StartDescriptor(int image, const std::vector<std::wstring>& args);
    void Reap(bool block);

    uint32_t m_nId;
    int m_nIdHandle;  // a descriptor that follows the process, when the system offers one
#endif
    bool m_bEnded = false;
    int m_nExitCode = -1;
};

// The first executable file called `name` in the folders of PATH, as execvp looks for it (on
// Windows, as SearchPath does, ".exe" added); empty when there is none.
std::wstring FindProgramOnPath(const std::wstring& name);

enum class WaitOutcome { ProcessEnded, EventSignalled, TimedOut };

// Waits until the process has ended or the event is signalled, for at most `timeoutMs`. A
// signalled event is reset by the wait. When the process has already ended that comes first.
WaitOutcome WaitForProcessOrEvent(CProcess& process, CNamedEvent& event, unsigned timeoutMs);

}  // namespace platform
