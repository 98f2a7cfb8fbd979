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

// A folder of this process's own, made on first use and removed when the process ends normally;
// ends with "/".
inline const std::string& ScratchFolder() {
    // Never destroyed, so that the removal at exit can still read it.
    static const std::string* const folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "movelo-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchFolder(), ec);
        });
        return new std::string(pattern + "/");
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
