/*
 * Two parsers over raw bytes. AuthenticodeDigestRanges walks a PE file's headers to the checksum
 * field and the fifth data directory, and returns the byte ranges the Authenticode digest covers.
 * ParseTstInfo reads an RFC 3161 TSTInfo with the bounded DER reader CDer. It maps the imprint
 * algorithm through DigestOf and turns genTime into seconds since 1970 through
 * ParseGeneralizedTime and DaysFromCivil.
 */
#include "platform/AuthenticodeParts.h"

#include <cstring>

namespace platform {
namespace {

uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// A DER element reader over a bounded span: definite lengths only, at most four length bytes.
class CDer {
public:
    CDer(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    bool Empty() const { return m_n == 0; }
    // Reads the next element, which must carry `tag`; `content` spans its content.
    bool Next(uint8_t tag, CDer& content) {
        if (m_n < 2 || m_p[0] != tag) return false;
        // Below 0x80 the length is the short form. Otherwise the low bits count the big-endian
        // length bytes: 0x30 0x82 0x01 0x00 is a sequence with a 4-byte header and 256 content
        // bytes.
        size_t length = m_p[1];
        size_t header = 2;
        if (length & 0x80) {
            const size_t bytes = length & 0x7F;
            if (bytes == 0 || bytes > 4 || m_n < 2 + bytes) return false;
            length = 0;
            for (size_t i = 0; i < bytes; ++i) length = (length << 8) | m_p[2 + i];
            header += bytes;
        }
        // m_n is at least header here, so the subtraction cannot wrap. The content must fit in
        // what is left.
        if (length > m_n - header) return false;
        content = CDer(m_p + header, length);
        m_p += header + length;
        m_n -= header + length;
        return true;
    }
    const uint8_t* Data() const { return m_p; }
    size_t Size() const { return m_n; }

private:
    const uint8_t* m_p;
    size_t m_n;
};

ImprintDigest DigestOf(const CDer& oid) {
    static const uint8_t kSha1[] = {0x2B, 0x0E, 0x03, 0x02, 0x1A};
    static const uint8_t kNist[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02};
    if (oid.Size() == sizeof kSha1 && std::memcmp(oid.Data(), kSha1, sizeof kSha1) == 0)
        return ImprintDigest::Sha1;
    // Apart from the single fixed identifier, only the shared prefix followed by exactly one more
    // byte is known. That last byte picks the SHA-2 size.
    if (oid.Size() != sizeof kNist + 1 || std::memcmp(oid.Data(), kNist, sizeof kNist) != 0)
        return ImprintDigest::Other;
    switch (oid.Data()[sizeof kNist]) {
        case 1:
            return ImprintDigest::Sha256;
        case 2:
            return ImprintDigest::Sha384;
        case 3:
            return ImprintDigest::Sha512;
        default:
            return ImprintDigest::Other;
    }
}

bool Digits(const uint8_t* p, size_t n, int& value) {
    value = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        value = value * 10 + (p[i] - '0');
    }
    return true;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so that the leap day ends a year. For 1970-01-01: y 1969, era
    // 4, yoe 369, doy 306, doe 135080, and 4*146097+135080-719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// "YYYYMMDDHHMMSS[.f+]Z", as RFC 3161 requires of genTime.
bool ParseGeneralizedTime(const CDer& text, int64_t& seconds) {
    const uint8_t* p = text.Data();
    const size_t n = text.Size();
    if (n < 15 || p[n - 1] != 'Z') return false;
    // A fraction needs the dot and at least one digit before the Z. The loop below checks those
    // digits.
    if (n > 15 && (p[14] != '.' || n < 17)) return false;
    for (size_t i = 15; i + 1 < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Digits(p, 4, year) || !Digits(p + 4, 2, month) || !Digits(p + 6, 2, day) ||
        !Digits(p + 8, 2, hour) || !Digits(p + 10, 2, minute) || !Digits(p + 12, 2, second))
        return false;
    // A second of 60 admits a leap second.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    seconds = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
              hour * 3600 + minute * 60 + second;
    return true;
}

}  // namespace

bool AuthenticodeDigestRanges(const uint8_t* headers, size_t headerSize, uint64_t fileSize,
                              ByteRanges& ranges) {
    ranges.clear();
    // Offset 0x3C holds the position of the PE signature, so at least 0x40 header bytes are
    // needed.
    if (headers == nullptr || headerSize < 0x40 || headers[0] != 'M' || headers[1] != 'Z') return false;
    const uint32_t pe = Le32(headers + 0x3C);
    // Signature, file header (20 bytes), then the optional header.
    if (pe > headerSize || headerSize - pe < 24 || std::memcmp(headers + pe, "PE\0\0", 4) != 0) return false;
    const size_t optional = size_t{pe} + 24;
    const uint16_t optionalSize = Le16(headers + pe + 20);
    if (headerSize - optional < 2) return false;
    const uint16_t magic = Le16(headers + optional);
    // The optional header's magic decides where the data directories start, 112 or 96 bytes in.
    // Any other magic gives 0 and is refused below.
    const size_t directories = optional + (magic == 0x20B ? 112 : magic == 0x10B ? 96 : 0);
    if (directories == optional) return false;
    const size_t checksum = optional + 64;
    const size_t security = directories + 4 * 8;  // the fifth data directory
    const size_t countAt = directories - 4;       // NumberOfRvaAndSizes
    // The security entry must lie inside both the given bytes and the optional header's stated
    // size, and the directory count must reach it.
    if (security + 8 > headerSize || security + 8 > optional + optionalSize || Le32(headers + countAt) < 5)
        return false;
    const uint64_t table = Le32(headers + security);
    const uint64_t tableSize = Le32(headers + security + 4);
    // The signature table must end the file and lie after the headers, so the ranges rise. With pe
    // 0x80 and magic 0x20B: checksum 0xD8, security 0x128, ranges [0,0xD8), [0xDC,0x128),
    // [0x130,table).
    if (table == 0 || tableSize == 0 || table < security + 8 || table + tableSize != fileSize) return false;
    ranges.push_back({0, checksum});
    ranges.push_back({checksum + 4, security});
    ranges.push_back({security + 8, table});
    return true;
}

bool ParseTstInfo(const uint8_t* der, size_t size, TstInfo& info) {
    info = TstInfo{};
    if (der == nullptr) return false;
    CDer outer(der, size);
    CDer tst(nullptr, 0), version(nullptr, 0), policy(nullptr, 0), imprint(nullptr, 0), serial(nullptr, 0),
        time(nullptr, 0), algorithm(nullptr, 0), oid(nullptr, 0), hashed(nullptr, 0);
    // The TSTInfo must fill the input exactly. Fields after genTime are not read.
    if (!outer.Next(0x30, tst) || !outer.Empty()) return false;
    if (!tst.Next(0x02, version) || version.Size() != 1 || version.Data()[0] != 1) return false;
    if (!tst.Next(0x06, policy) || !tst.Next(0x30, imprint) || !tst.Next(0x02, serial) ||
        !tst.Next(0x18, time))
        return false;
    // Algorithm parameters after the identifier are not read, and nothing may follow the hash.
    if (!imprint.Next(0x30, algorithm) || !imprint.Next(0x04, hashed) || !imprint.Empty()) return false;
    if (!algorithm.Next(0x06, oid)) return false;
    info.digest = DigestOf(oid);
    info.imprint.assign(reinterpret_cast<const char*>(hashed.Data()), hashed.Size());
    return ParseGeneralizedTime(time, info.time);
}

}  // namespace platform
