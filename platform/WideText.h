#pragma once
// Code points in wide text. wchar_t holds 4 bytes on Linux and 2 on Windows, where a code point
// beyond U+FFFF takes a surrogate pair; these helpers serve any unit width, so one platform's tests
// cover both (std::u16string and std::u32string stand in for the two).
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

inline constexpr bool IsHighSurrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
inline constexpr bool IsLowSurrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
inline constexpr char32_t JoinSurrogates(uint32_t high, uint32_t low) {
    return static_cast<char32_t>(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
}

// Appends one code point: itself in 4-byte units, a surrogate pair in 2-byte units when beyond U+FFFF.
template <typename Text>
void AppendCodePoint(Text& out, char32_t cp) {
    using Unit = typename Text::value_type;
    if constexpr (sizeof(Unit) >= 4) {
        out.push_back(static_cast<Unit>(cp));
    } else {
        if (cp < 0x10000) {
            out.push_back(static_cast<Unit>(cp));
            return;
        }
        out.push_back(static_cast<Unit>(0xD800 + ((cp - 0x10000) >> 10)));
        out.push_back(static_cast<Unit>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
}

// Little-endian UTF-16 bytes from `start` on, up to the last whole unit; a surrogate without its
// partner is dropped.
template <typename Text>
Text DecodeUtf16Le(const std::string& bytes, size_t start) {
    auto unitAt = [&bytes](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    Text out;
    out.reserve(bytes.size() / 2);
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        const uint32_t unit = unitAt(i);
        if (IsHighSurrogate(unit) && i + 3 < bytes.size() && IsLowSurrogate(unitAt(i + 2))) {
            AppendCodePoint(out, JoinSurrogates(unit, unitAt(i + 2)));
            i += 2;
            continue;
        }
        if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) continue;
        out.push_back(static_cast<typename Text::value_type>(unit));
    }
    return out;
}

}  // namespace platform
