// The installer's entry point where programs start at main (Windows starts at wWinMain,
// app/win32/WinMain.cpp). Exit codes as app/DesktopEntry.h says.
#include "app/DesktopEntry.h"

int main() {
    return RunInstallerOnDesktop();
}
