#pragma once
// A file's modification time in whole seconds since 1970 (UTC), as servers state it: a download is
// stamped with its server time, and a complete earlier download is known by it.
#include <cstdint>
#include <filesystem>

namespace platform {

// False when the file cannot be asked.
bool GetFileTime(const std::filesystem::path& path, int64_t& seconds);
// False when the time cannot be set.
bool SetFileTime(const std::filesystem::path& path, int64_t seconds);

}  // namespace platform
