#pragma once
// The entry of a program that takes paths: its arguments as UTF-8 on every platform. Windows
// hands them over wide; their narrow form would be in the ANSI code page, which cannot hold every
// path. Include in the program's one source file, which defines Utf8Main (Windows programs that
// include it link with -municode).
#include <string>
#include <vector>

#include "platform/TextConv.h"

int Utf8Main(int argc, char** argv);

#ifdef _WIN32
int wmain(int argc, wchar_t** wideArgv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(platform::WideToUtf8(wideArgv[i]));
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return Utf8Main(argc, argv.data());
}
#else
int main(int argc, char** argv) {
    return Utf8Main(argc, argv);
}
#endif
