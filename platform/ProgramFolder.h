#pragma once
// Where the running executable lies: the installer finds its skin and catalogues beside it.
#include <string>

namespace platform {

// The full path of the running executable; empty when it cannot be read.
std::wstring ExecutablePath();
// The folder of the running executable, with a trailing separator; empty when it cannot be read.
std::wstring ProgramFolder();

}  // namespace platform
