#pragma once
// The two pieces of Authenticode that the Windows check reads itself, as portable parsers of
// outside bytes (so that they are fuzzed and tested on every platform):
//  - which byte ranges of a PE file its Authenticode digest covers (everything but the checksum,
//    the certificate table's directory entry and the certificate table itself, which must be last,
//    as every signing tool puts it);
//  - the fields of an RFC 3161 TSTInfo that the check needs: the message imprint and the time.
// Pure and thread-safe; every length is checked against the bytes given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// [begin, end) byte ranges of the file, in order.
using ByteRanges = std::vector<std::pair<uint64_t, uint64_t>>;

// `headers`: the file's first bytes (at least up to the end of the optional header's data
// directories); `fileSize`: the whole file's size. False when the bytes are no PE image, the
// certificate table is missing or does not end the file.
bool AuthenticodeDigestRanges(const uint8_t* headers, size_t headerSize, uint64_t fileSize,
                              ByteRanges& ranges);

enum class ImprintDigest { Sha1, Sha256, Sha384, Sha512, Other };

struct TstInfo {
    ImprintDigest digest = ImprintDigest::Other;
    std::string imprint;  // the hashed message, binary
    int64_t time = 0;     // genTime, seconds since 1970 (UTC), fractions dropped
};

// Parses a DER TSTInfo (RFC 3161, section 2.4.2). False on anything that is not one.
bool ParseTstInfo(const uint8_t* der, size_t size, TstInfo& info);

}  // namespace platform
