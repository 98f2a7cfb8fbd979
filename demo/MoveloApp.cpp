// MoveloApp.exe, the demo product: a window that shows the product's name and version and the
// folder it was installed in.
//
//   MoveloApp.exe                  shows the window on the display; without a display it prints
//                                  the name and version and ends
//   MoveloApp.exe --screenshot F   draws the window in memory (no display needed) into F (PNG)
//   MoveloApp.exe --version        prints the name and version
//
// Exit codes: 0 done, 1 the window or the picture could not be made, 2 wrong usage.
#include <cstdio>
#include <memory>
#include <string>

#include "demo/ProductWindow.h"
#include "platform/ProgramFolder.h"
#include "platform/TextConv.h"
#include "toolkit/Display.h"
#include "toolkit/TestDriver.h"

namespace {

const std::string kVersion = MOVELO_PRODUCT_VERSION;

// Shown without the trailing separator.
std::wstring ProgramFolder() {
    std::wstring folder = platform::ProgramFolder();
    if (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\')) folder.pop_back();
    return folder;
}

int PrintVersion() {
    std::printf("Vantorel Movelo %s\n", kVersion.c_str());
    return 0;
}

int Screenshot(const std::string& path) {
    toolkit::CTestDriver driver;  // headless
    std::unique_ptr<demo::CProductWindow> window;
    bool opened = false;
    if (!driver.Start([&] {
            window = std::make_unique<demo::CProductWindow>(platform::Utf8ToWide(kVersion), ProgramFolder());
            opened = window->Open();
        }))
        return 1;
    // The set-up runs on the UI thread after Start has returned: wait for it before looking.
    driver.WaitIdle();
    const bool written =
        driver.Call([&] { return opened; }) && driver.Screenshot(demo::CProductWindow::kClassName, path);
    driver.Call([&] { window.reset(); });
    driver.Stop();
    if (!written) std::fprintf(stderr, "MoveloApp.exe: cannot write %s\n", path.c_str());
    return written ? 0 : 1;
}

int ShowWindow() {
    if (!toolkit::UseDesktopDisplay()) {
        std::printf("Vantorel Movelo %s (no display to show the window on)\n", kVersion.c_str());
        return 0;
    }
    demo::CProductWindow window(platform::Utf8ToWide(kVersion), ProgramFolder());
    if (!window.Open()) return 1;
    DuiLib::CPaintManagerUI::MessageLoop();
    toolkit::CloseDisplay();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string option = argc > 1 ? argv[1] : "";
    if (argc == 1) return ShowWindow();
    if (argc == 2 && option == "--version") return PrintVersion();
    if (argc == 3 && option == "--screenshot") return Screenshot(argv[2]);
    std::fprintf(stderr, "usage: %s [--version | --screenshot FILE.png]\n", argv[0]);
    return 2;
}
