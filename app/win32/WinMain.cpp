// The installer's entry point on Windows: a GUI program, started without a console. Exit codes as
// app/DesktopEntry.h says.
#include <windows.h>

#include "app/DesktopEntry.h"
#include "platform/SystemLibrary.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // First: every DLL loaded from here on comes from the system folder, never from the folder the
    // exe was started from.
    platform::RestrictDllSearchToSystem();
    return RunInstallerOnDesktop();
}
