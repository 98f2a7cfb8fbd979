/*
 * Reads the /proc/self/exe link to give the running program's path or its folder, each empty when
 * the link cannot be read.
 */
#include "platform/ProgramFolder.h"

#include <filesystem>

#include "platform/FilePath.h"
#include "platform/Paths.h"

namespace platform {

std::wstring ExecutablePath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::wstring() : FromPath(exe);
}

std::wstring ProgramFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return L"";
    std::wstring folder = FromPath(exe.parent_path());
    // A trailing separator lets callers append a file name directly.
    if (folder.empty() || folder.back() != kPathSeparator) folder += kPathSeparator;
    return folder;
}

}  // namespace platform
