#pragma once
// The chainer's shared section as both sides use it: field offsets (bytes, little-endian numbers),
// result codes and message codes. The chained installer finds the event name in the section and
// derives the names of the "_send" event and the "_mutex" mutex from it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/WideText.h"

namespace chainer {

inline constexpr size_t kSectionSize = 65536;

inline constexpr size_t kDownloadFinished = 0;      // 1 byte, bool
inline constexpr size_t kInstallFinished = 1;       // 1 byte, bool
inline constexpr size_t kDownloadAbort = 2;         // 1 byte, bool
inline constexpr size_t kInstallAbort = 3;          // 1 byte, bool
inline constexpr size_t kDownloadResult = 4;        // 4 bytes, HRESULT
inline constexpr size_t kInstallResult = 8;         // 4 bytes, HRESULT
inline constexpr size_t kInternalError = 12;        // 4 bytes, HRESULT
inline constexpr size_t kCurrentItemStep = 16;      // 260 UTF-16 units
inline constexpr size_t kDownloadProgress = 536;    // 1 byte, 0-255
inline constexpr size_t kInstallProgress = 537;     // 1 byte, 0-255
inline constexpr size_t kEventName = 538;           // 260 UTF-16 units, NUL-terminated
inline constexpr size_t kVersion = 1058;            // 1 byte
inline constexpr size_t kMessageCode = 1060;        // 4 bytes, 0 = none
inline constexpr size_t kMessageResponse = 1064;    // 4 bytes
inline constexpr size_t kMessageDataLength = 1068;  // 4 bytes
inline constexpr size_t kMessageData = 1072;        // the message data

inline constexpr size_t kNameUnits = 260;

inline constexpr int32_t kResultOk = 0;
inline constexpr int32_t kResultPending = static_cast<int32_t>(0x8000000A);
inline constexpr int32_t kResultFail = static_cast<int32_t>(0x80004005);

// The chained setup asks whether the applications that hold files in use may be closed.
inline constexpr uint32_t kMsgFilesInUse = 0x1070001;
// Answers to it: close them, leave them, look again.
inline constexpr uint32_t kAnswerYes = 6;
inline constexpr uint32_t kAnswerNo = 7;
inline constexpr uint32_t kAnswerRetry = 4;

inline constexpr const wchar_t* kSendSuffix = L"_send";
inline constexpr const wchar_t* kMutexSuffix = L"_mutex";

inline uint32_t ReadU32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline void WriteU32(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

// Writes `text` as UTF-16LE into a field of `units` units, cut so that the terminator fits.
inline void WriteUtf16Field(uint8_t* p, size_t units, const std::wstring& text) {
    size_t used = 0;
    auto put = [&](uint16_t unit) {
        p[used * 2] = static_cast<uint8_t>(unit);
        p[used * 2 + 1] = static_cast<uint8_t>(unit >> 8);
        ++used;
    };
    for (wchar_t c : text) {
        const uint32_t cp = static_cast<uint32_t>(c);
        const size_t need = cp > 0xFFFF ? 2 : 1;
        if (used + need + 1 > units) break;
        if (need == 2) {
            put(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            put(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            put(static_cast<uint16_t>(cp));
        }
    }
    put(0);
}

// Reads a NUL-terminated UTF-16LE field of at most `units` units. Text beyond U+FFFF is one unit
// where wchar_t holds 4 bytes and stays a pair where it holds 2; a lone surrogate is kept as it is.
template <typename Text = std::wstring>
Text ReadUtf16Field(const uint8_t* p, size_t units) {
    Text text;
    for (size_t i = 0; i < units; ++i) {
        const uint32_t unit = uint32_t{p[i * 2]} | (uint32_t{p[i * 2 + 1]} << 8);
        if (unit == 0) break;
        if (platform::IsHighSurrogate(unit) && i + 1 < units) {
            const uint32_t low = uint32_t{p[i * 2 + 2]} | (uint32_t{p[i * 2 + 3]} << 8);
            if (platform::IsLowSurrogate(low)) {
                platform::AppendCodePoint(text, platform::JoinSurrogates(unit, low));
                ++i;
                continue;
            }
        }
        text.push_back(static_cast<typename Text::value_type>(unit));
    }
    return text;
}

}  // namespace chainer
