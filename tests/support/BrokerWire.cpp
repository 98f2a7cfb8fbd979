/*
 * Turns field lists into the broker's wire form and back. EncodeMessage writes a count line, then
 * a length line and the raw bytes for each field. CMessageReader pulls blocks through its read
 * function into m_buffer, and Next parses a message by alternating Number for a length line with
 * Bytes for exactly that many bytes. m_nAt marks the first unread byte, and Fill drops the read
 * prefix only when it needs more data.
 */
#include "support/BrokerWire.h"

#include <algorithm>

namespace testsupport {
namespace {

// Bounds that no test comes near; a stream past them is not ours.
constexpr size_t kMaxFields = 1 << 20;
constexpr size_t kMaxFieldBytes = size_t{1} << 30;
constexpr size_t kMaxDigits = 12;

}  // namespace

std::string EncodeMessage(const std::vector<std::string>& fields) {
    // No newline follows a field's bytes: {"ok","ab"} becomes "2\n2\nok2\nab", and the reader
    // finds each field's end from its length alone.
    std::string out = std::to_string(fields.size()) + "\n";
    for (const std::string& field : fields) {
        out += std::to_string(field.size()) + "\n";
        out += field;
    }
    return out;
}

bool CMessageReader::Fill() {
    if (m_nAt > 0) {
        m_buffer.erase(0, m_nAt);
        m_nAt = 0;
    }
    char block[65536];
    const long n = m_read(block, sizeof(block));
    if (n <= 0) return false;
    m_buffer.append(block, static_cast<size_t>(n));
    return true;
}

bool CMessageReader::Number(size_t& value) {
    size_t end;
    while ((end = m_buffer.find('\n', m_nAt)) == std::string::npos) {
        // If more than kMaxDigits bytes arrive without a newline, the line cannot be a valid
        // number, so the stream is rejected instead of being buffered without end.
        if (m_buffer.size() - m_nAt > kMaxDigits || !Fill()) return false;
    }
    const std::string digits = m_buffer.substr(m_nAt, end - m_nAt);
    m_nAt = end + 1;
    if (digits.empty() || digits.size() > kMaxDigits ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = std::stoull(digits);
    return true;
}

bool CMessageReader::Bytes(size_t size, std::string& out) {
    while (m_buffer.size() - m_nAt < size) {
        if (!Fill()) return false;
    }
    out = m_buffer.substr(m_nAt, size);
    m_nAt += size;
    return true;
}

bool CMessageReader::Next(std::vector<std::string>& fields) {
    fields.clear();
    size_t count = 0;
    if (!Number(count) || count > kMaxFields) return false;
    for (size_t i = 0; i < count; ++i) {
        size_t size = 0;
        std::string field;
        if (!Number(size) || size > kMaxFieldBytes || !Bytes(size, field)) return false;
        fields.push_back(std::move(field));
    }
    return true;
}

}  // namespace testsupport
