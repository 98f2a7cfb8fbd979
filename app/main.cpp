// The installer's entry point: real windows on the desktop's display, then the start-up
// sequence of CStartup. The exit code is 0 on every path.
#include <cstdio>

#include "app/Startup.h"
#include "platform/ProgramFolder.h"
#include "toolkit/Display.h"

int main() {
    if (!toolkit::UseDesktopDisplay()) {
        // Nobody could see or answer a window: end as a refused start does, with nothing shown.
        std::fprintf(stderr, "Vantorel Movelo setup needs a graphical display.\n");
        return 0;
    }
    RunInstaller(platform::ProgramFolder());
    toolkit::CloseDisplay();
    return 0;
}
