// Runs a fuzz harness once over given files and folders, without libFuzzer: the normal build links
// every harness with this main(), so the seeds and regression inputs replay with the build's own
// compiler. A broken property aborts (FUZZ_CHECK), so an input that once crashed fails again here.
// Usage: HARNESS PATH...   (a folder: every regular file below it, in name order)
// Exit code 0 when every input ran; 2 when a path does not exist or a file cannot be read, so a
// renamed seed folder is not a silent pass.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Only some harnesses define it.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

// The files a path names, in a fixed order; false when the path does not exist.
bool CollectInputs(const fs::path& path, std::vector<fs::path>& vecFiles) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        vecFiles.push_back(path);
        return true;
    }
    if (!fs::is_directory(path, ec)) return false;
    std::vector<fs::path> vecFound;
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) vecFound.push_back(it->path());
    }
    if (ec) return false;
    std::sort(vecFound.begin(), vecFound.end());
    vecFiles.insert(vecFiles.end(), vecFound.begin(), vecFound.end());
    return true;
}

bool ReadWhole(const fs::path& path, std::vector<uint8_t>& vecBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    vecBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<fs::path> vecFiles;
    for (int i = 1; i < argc; ++i) {
        if (!CollectInputs(argv[i], vecFiles)) {
            std::fprintf(stderr, "replay: no such file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    std::vector<uint8_t> vecBytes;
    for (const fs::path& file : vecFiles) {
        if (!ReadWhole(file, vecBytes)) {
            std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
            return 2;
        }
        // Named before it runs, so that the input of a crash is the last line printed.
        std::fprintf(stderr, "replay: %s\n", file.c_str());
        std::fflush(stderr);
        // A copy of exactly the input's size, so that a read past its end is one (under ASan).
        std::vector<uint8_t> vecInput(vecBytes);
        LLVMFuzzerTestOneInput(vecInput.data(), vecInput.size());
    }
    std::printf("replay: %zu inputs, no crash\n", vecFiles.size());
    return 0;
}
