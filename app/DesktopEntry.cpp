#include "app/DesktopEntry.h"

#include <cstdio>

#include "app/Startup.h"
#include "platform/InstallLog.h"
#include "platform/ProgramFolder.h"
#include "toolkit/Display.h"

namespace {

// A GUI program on Windows has no standard error: the run's log is where support looks.
void ReportNoDisplay() {
    static constexpr const char* kText = "no graphical display could be opened; nothing was shown";
    std::fprintf(stderr, "Vantorel Movelo setup: %s.\n", kText);
    platform::OpenInstallLog(platform::DefaultInstallLogFolder());
    platform::LogEvent("app", kText);
    platform::CloseInstallLog();
}

}  // namespace

int RunInstallerOnDesktop() {
    if (!toolkit::UseDesktopDisplay()) {
        // Nobody could see or answer a window: end as a refused start does, with nothing shown.
        ReportNoDisplay();
        return 0;
    }
    RunInstaller(platform::ProgramFolder());
    toolkit::CloseDisplay();
    return 0;
}
