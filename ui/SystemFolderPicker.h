#pragma once
// The platform's own folder picker (platform/FolderPicker.h) for a window of ours: modal for the
// owner, which keeps painting meanwhile. UI thread only.
#include <optional>
#include <string>

#include "toolkit/WinDef.h"

// No value when the platform has no picker or it could not be shown (the caller uses another
// chooser); else true with the chosen folder in `folder`, false when the user cancelled.
std::optional<bool> ChooseWithSystemPicker(HWND hOwner, const std::wstring& title,
                                           const std::wstring& startFolder, std::wstring& folder);
