/*
 * Reads the /proc/self/exe link to give the executable's folder as wide text ending in '/', or
 * empty on failure.
 */
#include "state/ProgramFolder.h"

#include <filesystem>

#include "platform/TextConv.h"

std::wstring ProgramFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return L"";
    std::wstring folder = platform::Utf8ToWideLenient(exe.parent_path().string());
    if (folder.empty() || folder.back() != L'/') folder += L'/';
    return folder;
}
