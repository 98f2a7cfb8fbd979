#pragma once
// The running processes of the machine, as a snapshot lists them: id and image name (the file
// name of the program each one runs). Thread-safe.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ProcessEntry {
    uint32_t nId = 0;
    std::wstring strImageName;
};

// The processes in ascending id order. On Windows only those of the installer's own session (see
// SessionRule.h); on Linux every process. False when the list cannot be read.
bool SnapshotProcesses(std::vector<ProcessEntry>& out);

// The image name of one process; empty text when it has gone or cannot be read.
std::wstring ImageNameOf(uint32_t id);

// Ends the process at once, provided it still runs the same image (an id freed and given to
// another program in the meantime is spared) and, on Windows, in the installer's own session,
// then waits up to `waitMs` for it to be gone. The log names what is ended, before it is, and
// why a process is spared. True when it was ended.
bool EndProcess(const ProcessEntry& entry, unsigned waitMs);

}  // namespace platform
