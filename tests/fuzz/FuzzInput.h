#pragma once
// Reads typed values out of one fuzz input, in the same way as libFuzzer's FuzzedDataProvider (the
// same bytes give the same values), so that the seeds and regression inputs mean the same thing
// in the libFuzzer build and in the normal build's replay, which has no libFuzzer headers.
// Numbers come from the end of the input, strings and byte runs from its start.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace fuzzsupport {

class CFuzzInput {
public:
    CFuzzInput(const uint8_t* data, size_t size) : m_pData(data), m_nLeft(size) {}

    // A number in [min, max] from up to sizeof(T) bytes taken off the end; min when none are left.
    template <typename T>
    T ConsumeIntegralInRange(T min, T max) {
        static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(uint64_t));
        const uint64_t range = static_cast<uint64_t>(max) - static_cast<uint64_t>(min);
        uint64_t result = 0;
        size_t offset = 0;
        while (offset < sizeof(T) * CHAR_BIT && (range >> offset) > 0 && m_nLeft != 0) {
            --m_nLeft;
            result = (result << CHAR_BIT) | m_pData[m_nLeft];
            offset += CHAR_BIT;
        }
        if (range != std::numeric_limits<uint64_t>::max()) result %= range + 1;
        return static_cast<T>(static_cast<uint64_t>(min) + result);
    }

    // Up to maxLength characters from the start; a backslash followed by anything but a backslash
    // ends the string (and both are used up), two backslashes give one.
    std::string ConsumeRandomLengthString(size_t maxLength) {
        std::string strResult;
        for (size_t i = 0; i < maxLength && m_nLeft != 0; ++i) {
            char next = static_cast<char>(m_pData[0]);
            Advance(1);
            if (next == '\\' && m_nLeft != 0) {
                next = static_cast<char>(m_pData[0]);
                Advance(1);
                if (next != '\\') break;
            }
            strResult += next;
        }
        return strResult;
    }

    std::vector<uint8_t> ConsumeRemainingBytes() {
        std::vector<uint8_t> vecBytes(m_pData, m_pData + m_nLeft);
        Advance(m_nLeft);
        return vecBytes;
    }

    std::string ConsumeRemainingBytesAsString() {
        std::string strBytes(reinterpret_cast<const char*>(m_pData), m_nLeft);
        Advance(m_nLeft);
        return strBytes;
    }

    size_t remaining_bytes() const { return m_nLeft; }

private:
    void Advance(size_t count) {
        m_pData += count;
        m_nLeft -= count;
    }

    const uint8_t* m_pData;
    size_t m_nLeft;
};

}  // namespace fuzzsupport
