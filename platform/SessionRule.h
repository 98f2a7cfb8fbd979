#pragma once
// Which processes the installer may look for and end: only those of its own logon session, so that
// another user's copy of a program (fast user switching, a terminal server) is never chosen. Pure.
#include <cstdint>
#include <optional>

namespace platform {

// True only when both sessions are known and the same; a process whose session cannot be read is
// treated as another user's.
inline bool IsOwnSession(std::optional<uint32_t> own, std::optional<uint32_t> theirs) {
    return own.has_value() && theirs.has_value() && *own == *theirs;
}

}  // namespace platform
