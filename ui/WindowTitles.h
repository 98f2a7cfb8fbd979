#pragma once
// Message keys of the titles the desktop shows for the installer's windows (taskbar, window
// list, task switcher). The window class names stay as they are; only the shown title is
// translated.

// The main window and the download window.
inline constexpr const wchar_t* kSetupTitleKey = L"Vantorel Movelo Setup";
// The questions before quitting (main window and download window).
inline constexpr const wchar_t* kQuitTitleKey = L"Quit Vantorel Movelo Setup";
// The question about an earlier installation.
inline constexpr const wchar_t* kInstallCheckTitleKey = L"Vantorel Movelo Setup: previous installation";
// The question about files in use while a setup runs.
inline constexpr const wchar_t* kFilesInUseTitleKey = L"Vantorel Movelo Setup: files in use";
// The installer's own folder dialog (desktops without a folder chooser).
inline constexpr const wchar_t* kFolderTitleKey = L"Vantorel Movelo Setup: choose a folder";
// What to open by hand, when the installer could not open it for the person at the desktop.
inline constexpr const wchar_t* kManualOpenTitleKey = L"Vantorel Movelo Setup: open it yourself";
