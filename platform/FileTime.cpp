/*
 * Reads and sets a file's modification time as whole seconds since 1970, converting between the
 * file clock and the system clock.
 */
#include "platform/FileTime.h"

#include <chrono>
#include <system_error>

namespace platform {

bool GetFileTime(const std::filesystem::path& path, int64_t& seconds) {
    std::error_code ec;
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, ec);
    if (ec) return false;
    const auto system = std::chrono::file_clock::to_sys(written);
    // floor rounds toward the earlier second, so a time half a second before 1970 gives -1, not 0.
    seconds = std::chrono::floor<std::chrono::seconds>(system).time_since_epoch().count();
    return true;
}

bool SetFileTime(const std::filesystem::path& path, int64_t seconds) {
    const std::chrono::sys_seconds system{std::chrono::seconds(seconds)};
    std::error_code ec;
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(system), ec);
    return !ec;
}

}  // namespace platform
