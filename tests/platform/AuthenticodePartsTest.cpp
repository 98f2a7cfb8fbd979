// The two Authenticode parsers the Windows check relies on, with hand-made bytes: they run on
// every platform.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/AuthenticodeParts.h"

using namespace platform;

namespace {

// Encodes one DER element: the tag, then the length, then the content. Content under 0x80 bytes
// gets a short-form length byte; content of 128 to 255 bytes gets 0x81 and one length byte.
std::string Tlv(uint8_t tag, const std::string& content) {
    std::string out(1, static_cast<char>(tag));
    if (content.size() < 0x80) {
        out.push_back(static_cast<char>(content.size()));
    } else {
        out.push_back('\x81');
        out.push_back(static_cast<char>(content.size()));
    }
    return out + content;
}

const std::string kSha256Oid("\x60\x86\x48\x01\x65\x03\x04\x02\x01", 9);
const std::string kSha1Oid("\x2B\x0E\x03\x02\x1A", 5);

// Builds nested DER: a SEQUENCE of version INTEGER, policy OID, imprint (an algorithm SEQUENCE of
// the given OID and NULL, then 32 bytes of 0x5a), serial INTEGER and GeneralizedTime. Version and
// OID are parameters so cases can break them.
std::string TstInfoDer(const std::string& time, const std::string& oid = kSha256Oid, char version = 1) {
    const std::string imprint = Tlv(
        0x30, Tlv(0x30, Tlv(0x06, oid) + std::string("\x05\x00", 2)) + Tlv(0x04, std::string(32, '\x5a')));
    return Tlv(0x30, Tlv(0x02, std::string(1, version)) + Tlv(0x06, "\x2a\x03\x04") + imprint +
                         Tlv(0x02, "\x05") + Tlv(0x18, time));
}

bool Parse(const std::string& der, TstInfo& info) {
    return ParseTstInfo(reinterpret_cast<const uint8_t*>(der.data()), der.size(), info);
}

}  // namespace

TEST(AuthenticodeParts, TstInfoGivesItsTimeAndImprint) {
    TstInfo info;
    ASSERT_TRUE(Parse(TstInfoDer("20240601000000Z"), info));
    EXPECT_EQ(info.digest, ImprintDigest::Sha256);
    EXPECT_EQ(info.imprint, std::string(32, '\x5a'));
    EXPECT_EQ(info.time, 1717200000);
    // A leap day with a .125 fraction parses; the expected time is the whole second, so the
    // fraction is dropped.
    ASSERT_TRUE(Parse(TstInfoDer("20000229235959.125Z"), info));
    EXPECT_EQ(info.time, 951868799);
    ASSERT_TRUE(Parse(TstInfoDer("20240601000000Z", kSha1Oid), info));
    EXPECT_EQ(info.digest, ImprintDigest::Sha1);

    // Each refused input differs from an accepted one in one way: the zone or form of the time,
    // version 2, trailing bytes, truncation to 40 bytes, or no bytes at all.
    const struct {
        const char* label;
        std::string der;
    } refused[] = {
        {"no zone", TstInfoDer("20240601000000")},
        {"a local time offset", TstInfoDer("20240601000000+0100")},
        {"month 13", TstInfoDer("20241301000000Z")},
        {"a dot without fractions", TstInfoDer("20240601000000.Z")},
        {"letters in the date", TstInfoDer("2024O601000000Z")},
        {"version 2", TstInfoDer("20240601000000Z", kSha256Oid, 2)},
        {"bytes after it", TstInfoDer("20240601000000Z") + "x"},
        {"cut short", TstInfoDer("20240601000000Z").substr(0, 40)},
        {"empty", ""},
    };
    for (const auto& c : refused) EXPECT_FALSE(Parse(c.der, info)) << c.label;
}

namespace {

// The first bytes of a PE32+ image whose certificate table is `table` bytes at `offset`.
std::vector<uint8_t> PeHeaders(uint32_t offset, uint32_t table, uint16_t magic = 0x20B,
                               uint32_t directories = 16) {
    // Zero bytes with the PE header at 0x80 (stored at 0x3C), the optional header at 0x98, and
    // data directories 112 bytes later for 0x20B or 96 for 0x10B. Their count sits in the 4 bytes
    // before them, and the security entry's offset and size sit 32 bytes in.
    std::vector<uint8_t> h(0x400, 0);
    h[0] = 'M';
    h[1] = 'Z';
    const uint32_t pe = 0x80;
    std::memcpy(&h[0x3C], &pe, 4);
    std::memcpy(&h[pe], "PE\0\0", 4);
    const uint16_t optionalSize = magic == 0x20B ? 0xF0 : 0xE0;
    std::memcpy(&h[pe + 20], &optionalSize, 2);
    const size_t optional = pe + 24;
    std::memcpy(&h[optional], &magic, 2);
    const size_t dirs = optional + (magic == 0x20B ? 112 : 96);
    std::memcpy(&h[dirs - 4], &directories, 4);
    std::memcpy(&h[dirs + 32], &offset, 4);
    std::memcpy(&h[dirs + 36], &table, 4);
    return h;
}

}  // namespace

// Worked for PE32+: optional is 152. The checksum at 216..220 is skipped, the security entry at
// 296..304 is skipped, and hashing stops at the table's offset 0x3000. For PE32 the entry sits at
// 280, so the last range starts at 288.
TEST(AuthenticodeParts, TheDigestSkipsChecksumDirectoryEntryAndTable) {
    ByteRanges ranges;
    const auto plus = PeHeaders(0x3000, 0x800);
    ASSERT_TRUE(AuthenticodeDigestRanges(plus.data(), plus.size(), 0x3800, ranges));
    const uint64_t optional = 0x80 + 24;
    const uint64_t security = optional + 112 + 32;
    EXPECT_EQ(ranges, (ByteRanges{{0, optional + 64}, {optional + 68, security}, {security + 8, 0x3000}}));
    const auto pe32 = PeHeaders(0x3000, 0x800, 0x10B);
    ASSERT_TRUE(AuthenticodeDigestRanges(pe32.data(), pe32.size(), 0x3800, ranges));
    EXPECT_EQ(ranges.back(), (std::pair<uint64_t, uint64_t>{optional + 96 + 32 + 8, 0x3000}));

    // With only four directories there is no entry at index 4. Headers cut to 0x100 bytes end
    // before the directories at 0x108.
    const struct {
        const char* label;
        std::vector<uint8_t> headers;
        uint64_t fileSize;
    } refused[] = {
        {"bytes after the table", PeHeaders(0x3000, 0x800), 0x3900},
        {"no table", PeHeaders(0, 0), 0x3000},
        {"a table inside the headers", PeHeaders(0x10, 0x37F0), 0x3800},
        {"no security directory", PeHeaders(0x3000, 0x800, 0x20B, 4), 0x3800},
        {"an unknown optional header", PeHeaders(0x3000, 0x800, 0x107), 0x3800},
        {"headers cut short", std::vector<uint8_t>(plus.begin(), plus.begin() + 0x100), 0x3800},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(AuthenticodeDigestRanges(c.headers.data(), c.headers.size(), c.fileSize, ranges))
            << c.label;
}
