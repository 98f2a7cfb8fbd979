#pragma once
// Process-wide set-up that only Windows needs, kept out of the program's own code: COM for the
// UI thread (the shell's dialogs need a single-threaded apartment), and what the process's DPI
// awareness is.
// Elsewhere there is nothing to set.
#include <string>

namespace platform {

// Enters the calling thread into a single-threaded COM apartment. False, with the reason, when
// the thread cannot have one (it is in a multithreaded apartment already); then nothing is to be
// left. Each success is balanced by one LeaveComApartment on the same thread.
bool EnterComApartment(std::string& reason);
void LeaveComApartment();

// The DPI awareness in effect, for the log. The manifest asks for per-monitor awareness, and the
// toolkit's desktop backend sets it when it starts where the manifest was not read (Windows 8.1
// and 7 read only part of it).
std::string DescribeDpiAwareness();

}  // namespace platform
