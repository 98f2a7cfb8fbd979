// No system folder picker here: the desktop's choosers are separate programs, which the
// installer's windows run themselves (ui/FolderChooser.cpp).
#include "platform/FolderPicker.h"

namespace platform {

bool HasSystemFolderPicker() {
    return false;
}

void CancelFolderPickers() {}

FolderPick PickFolder(void*, const std::wstring&, const std::wstring&) {
    FolderPick pick;
    pick.status = FolderPick::Status::Unavailable;
    pick.reason = "no system folder picker on this platform";
    return pick;
}

}  // namespace platform
