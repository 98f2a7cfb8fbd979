#pragma once
// The rules for the install folder that differ between Windows and Linux, in one place: the
// folder used when the shell names none, the example shown beside a refused folder, which
// characters separate, and which trailing separator belongs to the folder. Pure; any thread.
#include <string>

namespace platform {

// The install folder when the shell names no programs folder: "C:\Program Files (x86)" on
// Windows (where the 32-bit programs go), "/opt" on Linux.
std::wstring FallbackInstallFolder();

// A full path as a user of this system knows one ("C:\Program Files", "/opt"), for the message
// under a folder that was refused.
std::wstring FullPathExample();

// The path with every character this system reads as a separator ("\" and "/" on Windows, "/"
// on Linux) written as kPathSeparator, so that joined paths do not mix the two.
std::wstring WithNativeSeparators(std::wstring path);

// True when the folder's trailing separator is part of its name and must stay: a drive's root
// ("C:\"), which without it would mean the drive's current folder. Always false on Linux.
bool KeepsTrailingSeparator(const std::wstring& folder);

}  // namespace platform
