#pragma once
// The system's own folder picker, where the platform has one: on Windows the shell's folder
// dialog (IFileOpenDialog picking folders of the file system). Elsewhere there is none here, and
// the caller uses a chooser of its own.
//
// Runs on the calling thread and returns when the picker closes; the picker is modal for the
// owner (a platform window handle: an HWND on Windows; null: unowned). Initialises COM on the
// calling thread for its own use when nobody has.
#include <string>

namespace platform {

struct FolderPick {
    enum class Status {
        Chosen,       // `folder` holds the chosen folder's path
        Cancelled,    // the user closed the picker without a choice
        Unavailable,  // no picker could be shown; `reason` says why
    };
    Status status = Status::Unavailable;
    std::wstring folder;
    std::string reason;
};

// False where PickFolder always answers Unavailable.
bool HasSystemFolderPicker();

// Shows the picker with `title` as its caption, starting at `startFolder` or, when that does not
// exist, at its nearest existing parent (empty or without one: the picker's own choice).
FolderPick PickFolder(void* ownerHandle, const std::wstring& title, const std::wstring& startFolder);

// Cancels the pickers open in this process (their PickFolder answers Cancelled), from any thread:
// for a quit that comes while one is open.
void CancelFolderPickers();

}  // namespace platform
