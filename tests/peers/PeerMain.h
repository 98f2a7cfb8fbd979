#pragma once
// The entry of a peer program: its arguments as UTF-8 on every platform. Windows hands them over
// wide; their narrow form would be in the ANSI code page, which cannot hold every path.
// Include in the peer's one source file, which defines PeerMain.
#include <string>
#include <vector>

#include "platform/TextConv.h"

int PeerMain(int argc, char** argv);

#ifdef _WIN32
int wmain(int argc, wchar_t** wideArgv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(platform::WideToUtf8(wideArgv[i]));
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return PeerMain(argc, argv.data());
}
#else
int main(int argc, char** argv) {
    return PeerMain(argc, argv);
}
#endif
