#pragma once
// Opening a program, an address or a folder as the person at the desktop when the installer runs
// elevated: the desktop's shell (Explorer, which runs unelevated as that person) is asked to open
// it, so that the program, the browser or the file manager does not inherit our administrator
// token. Windows only; include after <windows.h>.
#include <string>

namespace platform {

enum class Elevation { Elevated, NotElevated, Unknown };

// Whether this process runs with an elevated token.
Elevation ProcessElevation();

// Has the desktop shell open `path` (a program, a web address or a folder) in `folder` (empty:
// the shell's choice) with the "open" verb.
// False with the reason in `why` when there is no desktop shell to ask (none running, a service
// session, a shell without the automation objects) or it refused. Initialises COM on the calling
// thread for its own use when nobody has.
bool StartThroughDesktopShell(const std::wstring& path, const std::wstring& folder, int nShowCmd,
                              std::string& why);

}  // namespace platform
