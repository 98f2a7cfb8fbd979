#pragma once
// Where a file really lies. The elevated installer (root on Linux) creates, replaces and deletes
// files in folders that the user's unelevated programs can write (the log and state folder,
// Downloads, the temporary folder). Such a program can put a junction or a link on the way and
// steer those writes and deletes anywhere; so each such file is checked once it is open, by the
// path the system resolved for the open file, and deletes go through a checked handle.
//
// A "checked folder" is a folder reached by no link or junction: its final path is the folder as
// given (Windows: full, long-named, compared regardless of case). Linux allows links on the way
// when not root, where no boundary is crossed. Thread-safe: no state.
#include <string>

#include "platform/FileOpen.h"

namespace platform {

// The final path of the open file `fd` (every link and junction resolved; Windows: without the
// "\\?\" prefix). Empty when the system cannot tell, or the file has been deleted.
std::wstring FinalPathOfOpenFile(int fd);

// The final path of `folder` when it is a checked folder; empty otherwise (also when it is
// missing or is not a folder).
std::wstring CheckedFolderPath(const std::wstring& folder);

// The text before the last separator of `path`, without trailing separators; empty when none.
std::wstring FolderOfPath(const std::wstring& path);

// True when the open file's final path lies directly in `folder`, a checked folder.
bool OpenFileLiesIn(int fd, const std::wstring& folder);

// Makes `folder` and its missing parents, when the nearest one that exists is a checked folder.
// True when `folder` is then a checked folder.
bool MakeCheckedFolder(const std::wstring& folder);

// Opens `path`, a file directly in `folder`, as OpenFile does with FileLinks::Refuse, and keeps it
// only when it lies in `folder` (OpenFileLiesIn). Otherwise -1 with errno ELOOP, and a file that
// this open made (wherever it landed) is deleted again; an existing file is left as it was (a
// Write open empties it only after the check).
int OpenFileIn(const std::wstring& path, const std::wstring& folder, FileMode mode,
               FileAccessRights rights = FileAccessRights::Shared);

// Deletes the file `path`, directly in `folder`, through the handle that was checked: opened
// without following a link at its name, a regular file, lying in `folder`. False, with nothing
// removed, otherwise (and when it is missing).
bool RemoveFileIn(const std::wstring& path, const std::wstring& folder);

// Deletes the file open as `fd` by its final path, when that still names the same file. For a
// file made by mistake. False when nothing was deleted.
bool DeleteOpenFile(int fd);

}  // namespace platform
