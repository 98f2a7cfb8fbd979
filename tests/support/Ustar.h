#pragma once
// POSIX ustar archives made by hand, the way GNU tar --format=ustar writes them, so that tests
// can build sound archives and then break exactly one thing in them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace testsupport {

constexpr size_t kUstarBlock = 512;

// Writes value as zero-padded octal into the field, ended by a zero byte.
inline void PutOctal(std::string& header, size_t offset, size_t length, uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llo", static_cast<int>(length - 1),
                  static_cast<unsigned long long>(value));
    header.replace(offset, length, std::string(text, length - 1) + '\0');
}

// Recomputes the checksum of the header at offset (after a test changed it on purpose).
inline void FixUstarChecksum(std::string& archive, size_t offset) {
    archive.replace(offset + 148, 8, 8, ' ');
    uint64_t sum = 0;
    for (size_t i = 0; i < kUstarBlock; ++i) sum += static_cast<unsigned char>(archive[offset + i]);
    // As GNU tar: six digits, a zero byte, a space.
    char text[8];
    std::snprintf(text, sizeof text, "%06llo", static_cast<unsigned long long>(sum));
    archive.replace(offset + 148, 8, std::string(text, 6) + '\0' + ' ');
}

// One header: name (split into prefix and name when longer than 100 bytes, at a "/"), size,
// type ('0' file, '5' folder, anything else as given), magic "ustar\0" "00", a valid checksum.
inline std::string UstarHeader(const std::string& name, uint64_t size, char type) {
    std::string header(kUstarBlock, '\0');
    std::string prefix;
    std::string last = name;
    if (name.size() > 100) {
        const size_t slash = name.rfind('/', name.size() - 1 > 155 ? 155 : name.size() - 1);
        prefix = name.substr(0, slash);
        last = name.substr(slash + 1);
    }
    header.replace(0, last.size(), last);
    PutOctal(header, 100, 8, type == '5' ? 0755 : 0644);
    PutOctal(header, 108, 8, 0);
    PutOctal(header, 116, 8, 0);
    PutOctal(header, 124, 12, size);
    PutOctal(header, 136, 12, 0);
    header[156] = type;
    header.replace(257, 8,
                   std::string("ustar\0"
                               "00",
                               8));
    header.replace(345, prefix.size(), prefix);
    FixUstarChecksum(header, 0);
    return header;
}

// An archive built entry by entry; Bytes() ends it as GNU tar does (two zero blocks, then zeros
// up to a 10240-byte record).
class CUstarWriter {
public:
    // Returns the header's offset, for tests that change it afterwards.
    size_t AddFile(const std::string& name, const std::string& data, char type = '0') {
        const size_t offset = m_strBytes.size();
        m_strBytes += UstarHeader(name, data.size(), type);
        m_strBytes += data;
        m_strBytes.append((kUstarBlock - data.size() % kUstarBlock) % kUstarBlock, '\0');
        return offset;
    }
    size_t AddFolder(const std::string& name) {
        const size_t offset = m_strBytes.size();
        m_strBytes += UstarHeader(name + "/", 0, '5');
        return offset;
    }
    // The entries alone, without an end.
    const std::string& Entries() const { return m_strBytes; }
    std::string Bytes() const {
        std::string bytes = m_strBytes + std::string(2 * kUstarBlock, '\0');
        bytes.append((10240 - bytes.size() % 10240) % 10240, '\0');
        return bytes;
    }

private:
    std::string m_strBytes;
};

}  // namespace testsupport
