#pragma once
// What the program's entry point does on every platform: real windows on the desktop's display,
// then the whole installer from the program's folder. Always 0.
int RunInstallerOnDesktop();
