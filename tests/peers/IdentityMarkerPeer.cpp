// A stand-in for the installed product that records who it runs as: it writes "identity.txt"
// into its working folder, one "name=value" line each for its user and group ids, its groups,
// its working folder, its arguments and the environment variables the tests look at ("-" for an
// unset one). The file appears whole (written aside, then renamed).
// Exit codes: 0 written, 1 the folder cannot be written.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string text = "uid=" + std::to_string(::getuid()) + "\neuid=" + std::to_string(::geteuid()) +
                       "\ngid=" + std::to_string(::getgid()) + "\negid=" + std::to_string(::getegid()) +
                       "\ngroups=";
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
    if (count > 0 && ::getgroups(count, groups.data()) == count) {
        for (int i = 0; i < count; ++i)
            text += (i > 0 ? "," : "") + std::to_string(groups[static_cast<size_t>(i)]);
    }
    char cwd[4096];
    text += std::string("\ncwd=") + (::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?");
    text += "\nargc=" + std::to_string(argc) + "\nargv0=" + (argc > 0 ? argv[0] : "");
    for (const char* name : {"HOME", "USER", "LOGNAME", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",
                             "XDG_RUNTIME_DIR", "MOVELO_TEST_PRIVATE"}) {
        const char* value = std::getenv(name);
        text += std::string("\n") + name + "=" + (value != nullptr ? value : "-");
    }
    text += "\n";

    FILE* out = std::fopen("identity.txt.part", "w");
    if (out == nullptr) return 1;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written) return 1;
    return std::rename("identity.txt.part", "identity.txt") == 0 ? 0 : 1;
}
