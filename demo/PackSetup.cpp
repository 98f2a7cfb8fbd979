// movelo-demo-pack: makes a demo setup program ready for signing, by appending to the setup
// program the files it installs and its settings (see SetupPayload.h).
//
//   movelo-demo-pack OUT PROGRAM [--file NAME=PATH]... [--set KEY=VALUE]...
//
// Exit codes: 0 written, 1 a file could not be read or written, 2 wrong usage.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "demo/SetupPayload.h"

namespace {

int Usage(const char* program) {
    std::fprintf(stderr, "usage: %s OUT PROGRAM [--file NAME=PATH]... [--set KEY=VALUE]...\n", program);
    return 2;
}

bool SplitPair(const char* text, std::string& key, std::string& value) {
    const char* eq = std::strchr(text, '=');
    if (eq == nullptr || eq == text) return false;
    key.assign(text, eq);
    value.assign(eq + 1);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage(argv[0]);
    std::vector<demo::CSetupPayload::CFileSource> files;
    std::map<std::string, std::string> settings;
    for (int i = 3; i < argc; i += 2) {
        const std::string option = argv[i];
        std::string key, value;
        if (i + 1 >= argc || (option != "--file" && option != "--set") || !SplitPair(argv[i + 1], key, value))
            return Usage(argv[0]);
        if (option == "--file")
            files.push_back({key, value});
        else
            settings[key] = value;
    }
    std::string error;
    if (!demo::CSetupPayload::Write(argv[2], files, settings, argv[1], error)) {
        std::fprintf(stderr, "movelo-demo-pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
