// The installer's entry point where programs start at main (Windows starts at wWinMain,
// app/win32/WinMain.cpp). The exit code is 0 on every path.
#include "app/DesktopEntry.h"

int main() {
    return RunInstallerOnDesktop();
}
