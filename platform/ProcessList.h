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

// The processes in ascending id order. False when the list cannot be read.
bool SnapshotProcesses(std::vector<ProcessEntry>& out);

// The image name of one process; empty text when it has gone or cannot be read.
std::wstring ImageNameOf(uint32_t id);

// Ends the process at once, provided it still runs the same image (an id freed and given to
// another program in the meantime is spared), then waits up to `waitMs` for it to be gone.
// True when it was ended.
bool EndProcess(const ProcessEntry& entry, unsigned waitMs);

}  // namespace platform
