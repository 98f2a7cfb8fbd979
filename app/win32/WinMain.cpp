// The installer's entry point on Windows: a GUI program, started without a console. Exit codes as
// app/DesktopEntry.h says.
#include <windows.h>

#include "app/DesktopEntry.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return RunInstallerOnDesktop();
}
