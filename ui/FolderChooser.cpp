/*
 * Asks for a folder through the first way that can answer, and keeps one process-wide chooser
 * behind a mutex so tests can put their own in place. CDesktopFolderChooser tries the system
 * picker, then the desktop tool, then the installer's own dialog. FolderChooser makes the desktop
 * chooser on first use, and SetFolderChooser swaps in another.
 */
#include "ui/FolderChooser.h"

#include <mutex>

#include "ui/DesktopFolderTool.h"
#include "ui/FolderDialog.h"
#include "ui/SystemFolderPicker.h"

namespace {

std::mutex g_mtxChooser;
std::shared_ptr<IFolderChooser> g_chooser;  // guarded by g_mtxChooser; null: the desktop chooser

}  // namespace

bool CDesktopFolderChooser::Choose(HWND hOwner, const std::wstring& title, const std::wstring& startFolder,
                                   std::wstring& folder) {
    // The system's picker where the platform has one (Windows); a cancel there is the answer.
    if (std::optional<bool> chosen = ChooseWithSystemPicker(hOwner, title, startFolder, folder))
        return *chosen;
    // Reached only when no system picker could be shown; an empty optional here too passes on to
    // the next way.
    if (std::optional<bool> chosen = ChooseWithDesktopTool(hOwner, title, startFolder, folder))
        return *chosen;
    CFolderDialog dialog;
    return dialog.Run(hOwner, title, startFolder, folder);
}

std::shared_ptr<IFolderChooser> FolderChooser() {
    std::lock_guard<std::mutex> lock(g_mtxChooser);
    if (!g_chooser) g_chooser = std::make_shared<CDesktopFolderChooser>();
    return g_chooser;
}

std::shared_ptr<IFolderChooser> SetFolderChooser(std::shared_ptr<IFolderChooser> chooser) {
    std::lock_guard<std::mutex> lock(g_mtxChooser);
    // Passing null restores the default: the next FolderChooser call makes a new desktop chooser.
    std::shared_ptr<IFolderChooser> old = std::move(g_chooser);
    g_chooser = std::move(chooser);
    return old;
}
