#pragma once
// Process-wide set-up that only Windows needs, kept out of the program's own code: COM for the
// UI thread (the shell's dialogs need a single-threaded apartment) and per-monitor DPI awareness.
// Elsewhere both succeed and do nothing.
#include <string>

namespace platform {

// Enters the calling thread into a single-threaded COM apartment. False, with the reason, when
// the thread cannot have one (it is in a multithreaded apartment already); then nothing is to be
// left. Each success is balanced by one LeaveComApartment on the same thread.
bool EnterComApartment(std::string& reason);
void LeaveComApartment();

// Makes the process per-monitor DPI aware when its manifest could not (older Windows read only
// part of it); harmless when the awareness is set already. Returns what is in effect, for the log.
std::string MakeProcessDpiAware();

}  // namespace platform
