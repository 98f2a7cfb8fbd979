#pragma once
// What the program's entry point does on every platform: real windows on the desktop's display,
// the skin (app/SkinSource.h: the one the program carries, unpacked into the installer's private
// folder, or the folder beside it), then the whole installer. 0 when the installer ran (and when
// no display could be opened, as a refused start ends); kExitSkinUnusable when there is no usable
// skin, after a message box that names what is missing or damaged has been answered.
int RunInstallerOnDesktop();
