#pragma once
// Choosing a folder: on Windows the system's folder picker; elsewhere, or when it cannot be shown,
// the desktop's own chooser (zenity or kdialog) when one is installed, else the installer's own
// folder dialog (CFolderDialog). Either way it is modal for the owner window: the owner takes no
// input meanwhile, but keeps painting.
// Tests put a chooser of their own in place.
//
// UI thread only (the accessor and setter are thread-safe).
#include <memory>
#include <string>

#include "toolkit/WinDef.h"

class IFolderChooser {
public:
    virtual ~IFolderChooser() = default;
    // Asks for a folder, starting at startFolder (may be empty). True with the chosen folder's
    // path in `folder`; false when the user cancelled or no chooser could be shown.
    virtual bool Choose(HWND hOwner, const std::wstring& title, const std::wstring& startFolder,
                        std::wstring& folder) = 0;
};

class CDesktopFolderChooser : public IFolderChooser {
public:
    bool Choose(HWND hOwner, const std::wstring& title, const std::wstring& startFolder,
                std::wstring& folder) override;
};

// The process-wide chooser (the desktop one unless replaced) and its setter, which returns the
// one it replaced.
std::shared_ptr<IFolderChooser> FolderChooser();
std::shared_ptr<IFolderChooser> SetFolderChooser(std::shared_ptr<IFolderChooser> chooser);
