#pragma once
// The folder of the running program (UTF-8, '/' between names, ending in '/'); "./" when it
// cannot be found. One implementation per platform.
#include <string>

namespace toolkit {

std::string ProgramFolder();

}  // namespace toolkit
