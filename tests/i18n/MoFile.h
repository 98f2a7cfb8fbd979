#pragma once
// Builds, reads and alters GNU gettext catalogue files (MO, little-endian; the ones built here
// have no hash table), so that tests can make catalogues the compiler would refuse to write and
// look inside the shipped ones.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace i18ntest {

using MoEntries = std::vector<std::pair<std::string, std::string>>;

inline const char* const kUtf8Header =
    "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2; plural=(n != 1);\n";

// A catalogue whose first entry is the header (translation of the empty key); the entries are
// sorted by key, as the format requires.
inline std::string BuildMo(const std::string& header, MoEntries entries) {
    entries.emplace_back("", header);
    std::sort(entries.begin(), entries.end());
    const uint32_t count = static_cast<uint32_t>(entries.size());
    const uint32_t keyTable = 28;
    const uint32_t valueTable = keyTable + 8 * count;
    uint32_t offset = valueTable + 8 * count;
    std::string strings;
    auto put = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string keys;
    std::string values;
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [key, value] : entries) {
            const std::string& s = pass == 0 ? key : value;
            put(pass == 0 ? keys : values, static_cast<uint32_t>(s.size()));
            put(pass == 0 ? keys : values, offset);
            strings += s;
            strings.push_back('\0');
            offset += static_cast<uint32_t>(s.size()) + 1;
        }
    }
    std::string mo;
    put(mo, 0x950412de);
    put(mo, 0);
    put(mo, count);
    put(mo, keyTable);
    put(mo, valueTable);
    put(mo, 0);
    put(mo, 0);
    return mo + keys + values + strings;
}

// Byte positions of the words of the fixed header.
constexpr size_t kMoRevision = 4;
constexpr size_t kMoCount = 8;
constexpr size_t kMoKeyTable = 12;
constexpr size_t kMoValueTable = 16;
constexpr size_t kMoHashSize = 20;
constexpr size_t kMoHashOffset = 24;

// The little-endian word at at, and its replacement.
inline uint32_t MoWord(const std::string& mo, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(mo.at(at + i));
    return v;
}

inline void SetMoWord(std::string& mo, size_t at, uint32_t v) {
    std::string word;
    for (int i = 0; i < 4; ++i) word.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    mo.replace(at, word.size(), word);
}

// The index of key in a little-endian catalogue; the entry count when it is not there.
inline uint32_t MoEntryOf(const std::string& mo, const std::string& key) {
    const uint32_t count = MoWord(mo, kMoCount);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = MoWord(mo, kMoKeyTable) + 8 * i;
        if (mo.compare(MoWord(mo, entry + 4), MoWord(mo, entry), key) == 0) return i;
    }
    return count;
}

// The same catalogue with every word in big-endian order.
inline std::string ToBigEndianMo(const std::string& mo) {
    std::string out = mo;
    auto swap = [&out, &mo](size_t at) {
        for (int i = 0; i < 4; ++i) out.at(at + i) = mo.at(at + 3 - i);
    };
    const uint32_t count = MoWord(mo, kMoCount);
    for (size_t at = 0; at < 28; at += 4) swap(at);
    for (uint32_t i = 0; i < 2 * count; ++i) {
        swap(MoWord(mo, kMoKeyTable) + 4 * i);
        swap(MoWord(mo, kMoValueTable) + 4 * i);
    }
    for (uint32_t i = 0; i < MoWord(mo, kMoHashSize); ++i) swap(MoWord(mo, kMoHashOffset) + 4 * i);
    return out;
}

// Key to translation of a little-endian catalogue; empty when the bytes are not one.
inline std::map<std::string, std::string> ReadMo(const std::string& mo) {
    std::map<std::string, std::string> out;
    auto get = [&mo](size_t at) -> uint32_t {
        if (at + 4 > mo.size()) return 0;
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(mo[at + i]);
        return v;
    };
    if (get(0) != 0x950412de) return out;
    const uint32_t count = get(8);
    auto text = [&mo, &get](size_t entry) -> std::string {
        const uint32_t length = get(entry);
        const uint32_t at = get(entry + 4);
        return at + static_cast<size_t>(length) <= mo.size() ? mo.substr(at, length) : std::string();
    };
    for (uint32_t i = 0; i < count; ++i) out[text(get(12) + 8 * i)] = text(get(16) + 8 * i);
    return out;
}

}  // namespace i18ntest
