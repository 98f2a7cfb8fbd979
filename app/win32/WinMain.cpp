// The installer's entry point on Windows: a GUI program, started without a console. The exit code
// is 0 on every path.
#include <windows.h>

#include "app/DesktopEntry.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return RunInstallerOnDesktop();
}
