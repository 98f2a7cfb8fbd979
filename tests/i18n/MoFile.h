#pragma once
// Builds and reads GNU gettext catalogue files (MO, little-endian, no hash table), so that tests
// can make catalogues the compiler would refuse to write and look inside the shipped ones.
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
