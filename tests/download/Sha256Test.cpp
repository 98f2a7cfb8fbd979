// Our SHA-256 (the Windows build's) against the known answers and, on Linux, against OpenSSL for
// every length around the block edges, fed in pieces of every size.
#include <gtest/gtest.h>

#include <string>

#include "HttpsFixture.h"
#include "download/ExpectedDigest.h"
#include "download/Sha256.h"
#include "support/ScratchDir.h"

#ifndef _WIN32
#include <openssl/sha.h>
#endif

namespace {

// Hashes the whole string in one Update call and hex-encodes the final digest; this one-shot
// result is the reference the file test compares against.
std::string Hex(const std::string& bytes) {
    CSha256 sha;
    sha.Update(bytes.data(), bytes.size());
    return Sha256Hex(sha.Final());
}

// Fixed inputs with fixed expected digests: the empty string (Final with no Update at all), a
// three-byte message, a 56-byte message whose padding spills into a second block, and a million
// bytes in one Update.
TEST(Sha256, KnownAnswers) {
    EXPECT_EQ(Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

#ifndef _WIN32
// Each length from 0 to 300 crosses the 64-byte block edge up to four times. Each length is hashed
// once by OpenSSL and by CSha256 in pieces of 1, 7, 63, 64 and 65 bytes, and of length + 1, which
// feeds everything in one call (no call at length 0).
TEST(Sha256, AgreesWithOpenSslAcrossBlockEdgesAndPieces) {
    const std::string bytes = PatternBytes(300);
    for (size_t length = 0; length <= bytes.size(); ++length) {
        uint8_t expected[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), length, expected);
        for (size_t piece : {size_t{1}, size_t{7}, size_t{63}, size_t{64}, size_t{65}, length + 1}) {
            CSha256 sha;
            // The last piece may be short: length 10 in pieces of 7 gives calls of 7 and then 3
            // bytes.
            for (size_t at = 0; at < length; at += piece)
                sha.Update(bytes.data() + at, std::min(piece, length - at));
            const Sha256Digest digest = sha.Final();
            ASSERT_TRUE(std::equal(digest.begin(), digest.end(), expected))
                << length << " in pieces of " << piece;
        }
    }
}
#endif

TEST(Sha256, OfAFileMatchesOfItsBytes) {
    testsupport::ScratchDir dir;
    const std::string bytes = PatternBytes(3 << 20);  // past the read block
    testsupport::WriteFile(dir / "f.bin", bytes);
    Sha256Digest digest{};
    ASSERT_TRUE(Sha256OfFile(platform::Utf8ToWide((dir / "f.bin").string()), digest));
    EXPECT_EQ(Sha256Hex(digest), Hex(bytes));
    // A missing file gives false; the digest left behind is not checked.
    EXPECT_FALSE(Sha256OfFile(platform::Utf8ToWide((dir / "missing.bin").string()), digest));
}

}  // namespace
