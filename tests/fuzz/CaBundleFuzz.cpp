// A CA bundle file (ca_bundle may name a file in a folder the user can write): whatever it holds,
// only whole certificate blocks come out, in lines of at most 64 base64 characters, nothing
// larger than the input's own digits allow, and taking the blocks again changes nothing.
#include <string>

#include "FuzzSupport.h"
#include "download/CaBundle.h"

namespace {

const std::string kBegin = "-----BEGIN CERTIFICATE-----";
const std::string kEnd = "-----END CERTIFICATE-----";

bool IsBase64Line(const std::string& line) {
    if (line.empty() || line.size() > 64) return false;
    for (char c : line) {
        const bool digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '+' || c == '/' || c == '=';
        if (!digit) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string blocks = download::CertificateBlocks(text);
    FUZZ_CHECK(blocks.size() <= 2 * text.size());
    // Line by line: BEGIN, base64 lines, END, again and again.
    bool inside = false;
    size_t lines = 0;
    for (size_t at = 0; at < blocks.size();) {
        const size_t end = blocks.find('\n', at);
        FUZZ_CHECK(end != std::string::npos);
        const std::string line = blocks.substr(at, end - at);
        if (!inside) {
            FUZZ_CHECK(line == kBegin);
            inside = true;
            lines = 0;
        } else if (line == kEnd) {
            FUZZ_CHECK(lines > 0);
            inside = false;
        } else {
            FUZZ_CHECK(IsBase64Line(line));
            ++lines;
        }
        at = end + 1;
    }
    FUZZ_CHECK(!inside);
    FUZZ_CHECK(download::CertificateBlocks(blocks) == blocks);
    return 0;
}
