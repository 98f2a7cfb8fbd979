#pragma once
// A digest of a file's bytes in hex, to tell whether two files hold exactly the same bytes. Our
// own (64-bit FNV-1a with the size), so that it builds where OpenSSL is not: the tests only compare
// files they made, nobody picks the bytes to collide.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// "missing" for a file that cannot be read.
inline std::string FileDigest(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "missing";
    uint64_t hash = 14695981039346656037ull, size = 0;
    std::vector<char> block(1 << 20);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        const auto count = static_cast<size_t>(in.gcount());
        for (size_t i = 0; i < count; ++i)
            hash = (hash ^ static_cast<unsigned char>(block[i])) * 1099511628211ull;
        size += count;
    }
    std::ostringstream text;
    text << std::hex << hash << "/" << std::dec << size;
    return text.str();
}
