#include "i18n/MoFileCheck.h"

#include <cstdint>

namespace i18n {
namespace {

constexpr uint32_t kMagic = 0x950412de;
constexpr uint32_t kMagicSwapped = 0xde120495;
constexpr size_t kFixedHeaderBytes = 28;
constexpr size_t kEntryBytes = 8;  // length and offset of one string

// The words of a catalogue in the byte order its magic number announces.
class CMoWords {
public:
    CMoWords(std::string_view bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}

    // The caller makes sure that the four bytes at at lie inside the file.
    uint32_t At(size_t at) const {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto byte = static_cast<unsigned char>(m_bytes[at + (m_bigEndian ? i : 3 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    }

    // String index of the table at table: false when it does not lie inside the file followed
    // by a zero byte.
    bool String(uint32_t table, uint32_t index, std::string_view& text) const {
        const size_t entry = table + size_t{index} * kEntryBytes;
        const uint64_t length = At(entry);
        const uint64_t offset = At(entry + 4);
        if (offset + length + 1 > m_bytes.size() || m_bytes[offset + length] != '\0') return false;
        text = m_bytes.substr(offset, length);
        return true;
    }

private:
    std::string_view m_bytes;
    bool m_bigEndian;
};

bool TableFits(uint64_t offset, uint64_t entries, size_t entryBytes, size_t fileBytes) {
    return offset + entries * entryBytes <= fileBytes;
}

// Every character of text is a well-formed UTF-8 sequence (no overlong forms, surrogates or
// code points past U+10FFFF). Zero bytes are allowed: plural forms are separated by them.
bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        uint32_t cp = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            return false;
        }
        if (text.size() - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        i += extra + 1;
    }
    return true;
}

// The value of a header field as the catalogue library reads it: the text after the first
// occurrence of key up to the first of stops. Empty when key is missing.
std::string_view HeaderValue(std::string_view header, std::string_view key, std::string_view stops) {
    const size_t pos = header.find(key);
    if (pos == std::string_view::npos) return {};
    const std::string_view rest = header.substr(pos + key.size());
    return rest.substr(0, rest.find_first_of(stops));
}

// "UTF-8", "utf8" and "Utf_8" name the same charset: only letters and digits count.
bool IsUtf8Name(std::string_view name) {
    std::string_view wanted = "utf8";
    for (const char c : name) {
        char lower = c;
        if (c >= 'A' && c <= 'Z') lower = static_cast<char>(c - 'A' + 'a');
        const bool alnum = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9');
        if (!alnum) continue;
        if (wanted.empty() || wanted.front() != lower) return false;
        wanted.remove_prefix(1);
    }
    return wanted.empty();
}

}  // namespace

MoFault CheckMoFile(std::string_view bytes) {
    if (bytes.size() < kFixedHeaderBytes || bytes.size() > kMaxMoFileBytes) return MoFault::Size;
    const bool bigEndian = CMoWords(bytes, false).At(0) == kMagicSwapped;
    if (!bigEndian && CMoWords(bytes, false).At(0) != kMagic) return MoFault::Magic;
    const CMoWords words(bytes, bigEndian);

    const uint32_t revision = words.At(4);
    if ((revision >> 16) != 0 || (revision & 0xFFFF) > 1) return MoFault::Revision;

    const uint32_t count = words.At(8);
    const uint32_t keys = words.At(12);
    const uint32_t values = words.At(16);
    if (count == 0 || !TableFits(keys, count, kEntryBytes, bytes.size()) ||
        !TableFits(values, count, kEntryBytes, bytes.size()))
        return MoFault::Table;

    std::string_view text;
    for (uint32_t i = 0; i < count; ++i) {
        if (!words.String(keys, i, text) || !words.String(values, i, text)) return MoFault::String;
    }

    // Size 0 means no hash table. The library divides by the size minus 2 and takes every
    // nonzero entry as an index plus one.
    const uint32_t hashSize = words.At(20);
    const uint32_t hashOffset = words.At(24);
    if (hashSize != 0) {
        if (hashSize < 3 || !TableFits(hashOffset, hashSize, 4, bytes.size())) return MoFault::Hash;
        for (uint32_t i = 0; i < hashSize; ++i) {
            if (words.At(hashOffset + size_t{i} * 4) > count) return MoFault::Hash;
        }
    }

    words.String(keys, 0, text);
    if (!text.empty()) return MoFault::Header;
    // The library reads the header as text up to its first zero byte.
    std::string_view header;
    words.String(values, 0, header);
    header = header.substr(0, header.find('\0'));
    if (!IsUtf8Name(HeaderValue(header, "charset=", " \r\n;"))) return MoFault::Charset;
    if (HeaderValue(header, "plural=", "\r\n;").size() > kMaxPluralExpressionBytes) return MoFault::Plural;

    for (uint32_t i = 0; i < count; ++i) {
        words.String(keys, i, text);
        if (!IsValidUtf8(text)) return MoFault::Text;
        words.String(values, i, text);
        if (!IsValidUtf8(text)) return MoFault::Text;
    }
    return MoFault::None;
}

}  // namespace i18n
