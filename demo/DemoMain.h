#pragma once
// The entry of a demo program that takes paths: its arguments as UTF-8 on every platform. Windows
// hands them over wide; their narrow form would be in the ANSI code page, which cannot hold every
// path. Include in the program's one source file, which defines DemoMain.
#include <string>
#include <vector>

#include "platform/TextConv.h"

int DemoMain(int argc, char** argv);

#ifdef _WIN32
int wmain(int argc, wchar_t** wideArgv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(platform::WideToUtf8(wideArgv[i]));
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return DemoMain(argc, argv.data());
}
#else
int main(int argc, char** argv) {
    return DemoMain(argc, argv);
}
#endif
