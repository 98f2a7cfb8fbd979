#pragma once
// Replacing a small file as a whole, so that a crash or a power cut leaves either the old contents
// or the new ones, never a mix or an empty file.
#include <filesystem>
#include <string_view>

namespace platform {

// Writes `bytes` to a temporary file beside `file`, flushes it to the disk, renames it over
// `file` and flushes the folder, so the rename survives a reboot too. False, with no temporary
// file left behind, when any step fails; `file` is then as it was.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace platform
