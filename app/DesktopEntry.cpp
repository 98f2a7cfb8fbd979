#include "app/DesktopEntry.h"

#include <cstdio>

#include "app/SkinSource.h"
#include "app/Startup.h"
#include "platform/EmbeddedSkin.h"
#include "platform/ErrorBox.h"
#include "platform/InstallLog.h"
#include "platform/ProgramFolder.h"
#include "platform/Services.h"
#include "platform/TextConv.h"
#include "toolkit/Display.h"

namespace {

// A GUI program on Windows has no standard error: the run's log is where support looks.
void LogAlone(const std::string& text) {
    platform::OpenInstallLog(platform::DefaultInstallLogFolder());
    platform::LogEvent("app", text);
    platform::CloseInstallLog();
}

void ReportNoDisplay() {
    static constexpr const char* kText = "no graphical display could be opened; nothing was shown";
    std::fprintf(stderr, "Vantorel Movelo setup: %s.\n", kText);
    LogAlone(kText);
}

// The skin of this run: unpacked from the program into the private folder, or the folder beside it.
SkinSource FindSkin(const std::wstring& installerFolder) {
    std::string_view bytes;
    const platform::EmbeddedSkin carried = platform::FindEmbeddedSkin(bytes);
    std::wstring privateFolder;
    if (carried == platform::EmbeddedSkin::Present && !platform::ShellFolders()->TempFolder(privateFolder))
        privateFolder.clear();
    return ChooseSkinSource(carried, bytes, installerFolder, privateFolder);
}

}  // namespace

int RunInstallerOnDesktop() {
    if (!toolkit::UseDesktopDisplay()) {
        // Nobody could see or answer a window: end as a refused start does, with nothing shown.
        ReportNoDisplay();
        return 0;
    }
    const std::wstring installerFolder = platform::ProgramFolder();
    const SkinSource skin = FindSkin(installerFolder);
    if (skin.programFolder.empty()) {
        LogAlone("no usable skin: " + platform::WideToUtf8(skin.problem));
        platform::ShowErrorBox(kSkinProblemTitle, skin.problem);
        toolkit::CloseDisplay();
        return kExitSkinUnusable;
    }
    RunInstaller(skin.programFolder, installerFolder);
    toolkit::CloseDisplay();
    return 0;
}
