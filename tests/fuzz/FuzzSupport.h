#pragma once
// What every harness shares: a private scratch folder for the files it hands to the code under
// test, and a check that turns a broken promise into a crash that libFuzzer keeps as an input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzsupport {

// Crashes with a message when a property of the code under test does not hold.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

// A folder of this process's own ("movelo-fuzz-<pid>" in the temporary folder), made on first use
// and removed when the process ends normally; ends with "/". A crash skips the removal, so the
// folders of processes that are gone are removed here first.
inline const std::string& ScratchFolder() {
    // Never destroyed, so that the removal at exit can still read it.
    static const std::string* const folder = [] {
        namespace fs = std::filesystem;
        const fs::path temp = fs::temp_directory_path();
        const std::string prefix = "movelo-fuzz-";
        std::error_code ec;
        for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind(prefix, 0) != 0) continue;
            const std::string pid = name.substr(prefix.size());
            if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
            std::error_code ecGone;
            if (!fs::exists("/proc/" + pid, ecGone) && !ecGone) fs::remove_all(it->path(), ecGone);
        }
        const fs::path mine = temp / (prefix + std::to_string(::getpid()));
        fs::remove_all(mine, ec);
        if (!fs::create_directory(mine, ec) || ec) std::abort();
        fs::permissions(mine, fs::perms::owner_all, ec);
        std::atexit([] {
            std::error_code ecExit;
            std::filesystem::remove_all(ScratchFolder(), ecExit);
        });
        return new std::string(mine.string() + "/");
    }();
    return *folder;
}

// Replaces the file with the bytes; crashes when it cannot (the harness would test nothing).
inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    FUZZ_CHECK(out.good());
}

}  // namespace fuzzsupport
