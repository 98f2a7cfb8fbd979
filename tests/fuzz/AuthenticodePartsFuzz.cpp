// The two Authenticode parsers of the Windows check, on any bytes: a TSTInfo from a time stamp
// (first byte 0) or a PE file's first bytes with a file size (otherwise). Neither may read beyond
// what it is given, and every range it gives lies within the file, in order.
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "platform/AuthenticodeParts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] == 0) {
        platform::TstInfo info;
        if (platform::ParseTstInfo(data + 1, size - 1, info)) FUZZ_CHECK(info.imprint.size() < size);
        return 0;
    }
    if (size < 9) return 0;
    uint64_t fileSize = 0;
    std::memcpy(&fileSize, data + 1, 8);
    platform::ByteRanges ranges;
    if (!platform::AuthenticodeDigestRanges(data + 9, size - 9, fileSize, ranges)) return 0;
    uint64_t last = 0;
    for (const auto& [begin, end] : ranges) {
        FUZZ_CHECK(begin >= last && begin <= end && end <= fileSize);
        last = end;
    }
    return 0;
}
