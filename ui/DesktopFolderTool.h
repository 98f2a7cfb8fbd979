#pragma once
// The desktop's own folder chooser, where the platform has a separate tool for it (zenity or
// kdialog on Linux; none on Windows here, where the installer's own folder dialog stands in).
// UI thread only; modal for the owner, which keeps painting.
#include <optional>
#include <string>

#include "toolkit/WinDef.h"

// No value when the platform has no such tool installed; else true with the chosen folder in
// `folder`, false when the user cancelled or the tool failed.
std::optional<bool> ChooseWithDesktopTool(HWND hOwner, const std::wstring& title,
                                          const std::wstring& startFolder, std::wstring& folder);
