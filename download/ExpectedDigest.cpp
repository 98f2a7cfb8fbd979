/*
 * Holds the digests named by the update check in one mutex-guarded map, turns hex text into
 * digests and back, and hashes files on disk. CheckExpectedDigest ties these together: it looks up
 * the digest by the file's bare name, hashes the file only when a digest is kept, and logs the
 * outcome in one line. SetExpectedDigests must run before a check for that check to find anything.
 */
#include "download/ExpectedDigest.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#ifndef _WIN32
#include <openssl/evp.h>
#endif

#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "platform/TextConv.h"

namespace {

// Files are hashed 1 MiB at a time, so memory use stays the same whatever the file's size.
constexpr size_t kReadBlock = 1 << 20;

std::mutex g_mtxDigests;
DigestMap g_mapDigests;  // guarded by g_mtxDigests

// -1 marks any character that is not a hex digit, in either letter case.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool ParseSha256Hex(std::string_view text, Sha256Digest& digest) {
    if (text.size() != 2 * digest.size()) return false;
    // Digits go into a scratch digest first, so a bad digit halfway through leaves the caller's
    // digest untouched.
    Sha256Digest read{};
    for (size_t i = 0; i < read.size(); ++i) {
        const int high = HexValue(text[2 * i]), low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        // Example: "3c" gives high 3 and low 12, so the byte is 0x3c.
        read[i] = static_cast<uint8_t>(high << 4 | low);
    }
    digest = read;
    return true;
}

std::string Sha256Hex(const Sha256Digest& digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        // The high nibble is written first, in lowercase, so every digest gives exactly 64
        // characters.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

void SetExpectedDigests(const DigestMap& digests) {
    std::lock_guard<std::mutex> lock(g_mtxDigests);
    g_mapDigests = digests;
}

bool GetExpectedDigest(const std::string& fileName, Sha256Digest& digest) {
    std::lock_guard<std::mutex> lock(g_mtxDigests);
    const auto it = g_mapDigests.find(fileName);
    if (it == g_mapDigests.end()) return false;
    digest = it->second;
    return true;
}

bool Sha256OfFile(const std::wstring& path, Sha256Digest& digest) {
    std::unique_ptr<std::FILE, FileCloser> file(
        platform::OpenFileStream(platform::ToPath(path), platform::FileMode::Read));
    if (!file) return false;
    std::vector<char> block(kReadBlock);
#ifdef _WIN32
    CSha256 sha;
    size_t n = 0;
    while ((n = std::fread(block.data(), 1, block.size(), file.get())) > 0) sha.Update(block.data(), n);
    // fread returns 0 both at the end of the file and on an error; ferror tells a failed read
    // apart from the file's end.
    if (std::ferror(file.get())) return false;
    digest = sha.Final();
    return true;
#else
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return false;
    size_t n = 0;
    while ((n = std::fread(block.data(), 1, block.size(), file.get())) > 0)
        if (EVP_DigestUpdate(ctx.get(), block.data(), n) != 1) return false;
    unsigned int length = 0;
    if (std::ferror(file.get()) || EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 ||
        length != digest.size())
        return false;
    return true;
#endif
}

DigestVerdict CheckExpectedDigest(const std::wstring& path) {
    // Only the bare name is used as the key, so files with the same name in different folders
    // share one digest.
    const std::string name = platform::WideToUtf8(platform::FileNameOfPath(path));
    Sha256Digest expected{};
    if (!GetExpectedDigest(name, expected)) return DigestVerdict::NoDigest;
    Sha256Digest actual{};
    if (!Sha256OfFile(path, actual)) {
        platform::LogEventF("digest", "%s could not be read for its sha256", name.c_str());
        return DigestVerdict::Unreadable;
    }
    const bool match = actual == expected;
    platform::LogEventF("digest", "%s sha256=%s %s", name.c_str(), Sha256Hex(actual).c_str(),
                        match ? "matches the update check"
                              : ("differs from the update check's " + Sha256Hex(expected)).c_str());
    return match ? DigestVerdict::Match : DigestVerdict::Mismatch;
}
