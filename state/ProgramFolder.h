#pragma once
#include <string>

// The folder of the running executable, with a trailing separator; empty when it cannot be read.
std::wstring ProgramFolder();
