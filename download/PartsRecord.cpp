/*
 * Writes and reads the parts record, a line-based text file beside the target. It starts with a
 * header line holding the magic word and the version. Then come the url, size, time, validator,
 * nominal and count fields in that fixed order, and one range line per part. FormatPartsRecord
 * produces this text, and ParsePartsRecord checks it field by field and reports the first problem
 * as a PartsRecordError. ReadPartsRecord and WritePartsRecord move the text between disk and
 * memory. A parsed record reaches the caller only after CutsTheFile confirms that its ranges cover
 * the file exactly.
 */
#include "download/PartsRecord.h"

#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/FileOpen.h"
#include "platform/FilePath.h"

namespace fs = std::filesystem;

namespace {

// This is the first word of every record; a text that starts with anything else is reported as
// NotARecord.
constexpr char kMagic[] = "movelo-parts";
// Appended to the target path to name that target's record file.
constexpr wchar_t kRecordSuffix[] = L".movelo-parts";

// Walks the text line by line; every line must end in "\n".
class CLineReader {
public:
    explicit CLineReader(std::string_view text) : m_text(text) {}

    // The next line without its "\n"; false at the end or for a last line without one.
    bool Next(std::string_view& line) {
        // The search starts at the current position, so each call moves past one line; a final
        // fragment without "\n" is never returned.
        const size_t end = m_text.find('\n', m_pos);
        if (end == std::string_view::npos) return false;
        line = m_text.substr(m_pos, end - m_pos);
        m_pos = end + 1;
        return true;
    }
    // True only after every line, including the last "\n", has been taken; ParseRanges uses this
    // to refuse trailing text.
    bool AtEnd() const { return m_pos == m_text.size(); }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

// Digits only, no leading zero (but "0" itself), at most `maxValue`.
bool ParseNumber(std::string_view text, uint64_t maxValue, uint64_t& value) {
    // Leading zeros are refused, so each number has one spelling: "07" fails, while "7" and "0"
    // pass.
    if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0')) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');  // 19 digits cannot pass 2^64
    }
    // The bound is checked only after all digits are read; for example, "4294967296" fails a
    // UINT32_MAX limit.
    return value <= maxValue;
}

// "<key> <value>" with exactly this key; `value` is the rest of the line.
bool TakeField(CLineReader& lines, std::string_view key, std::string_view& value) {
    std::string_view line;
    // The line must be longer than the key plus its space, so an empty value is refused. A bare
    // "url" fails, and so does "urlx ...".
    if (!lines.Next(line) || line.size() <= key.size() + 1 || line.substr(0, key.size()) != key ||
        line[key.size()] != ' ')
        return false;
    value = line.substr(key.size() + 1);
    return true;
}

bool TakeNumber(CLineReader& lines, std::string_view key, uint64_t maxValue, uint64_t& value) {
    std::string_view text;
    return TakeField(lines, key, text) && ParseNumber(text, maxValue, value);
}

// An address as the record can hold it: no control characters, nothing that ends the line.
bool IsRecordableUrl(std::string_view url) {
    if (url.empty() || url.size() > kMaxRecordUrlBytes) return false;
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes below 0x20 and DEL are refused, which keeps "\n" and "\r" out of the line.
        // Bytes above 0x7F pass, so UTF-8 addresses can be recorded.
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

// A validator as a header carries it: printable ASCII without a line end, bounded.
bool IsRecordableValidator(std::string_view text) {
    if (text.empty() || text.size() > kMaxRecordValidatorBytes) return false;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Unlike addresses, validators must be printable ASCII, so bytes 0x80 and up are refused
        // as well.
        if (byte < 0x20 || byte > 0x7E) return false;
    }
    return true;
}

// Each range starts where the one before ended; all but the last are `nominal` long, the last at
// most that; together they are the file.
bool CutsTheFile(const PartsRecord& record) {
    if (record.nSize == 0 || record.nNominal == 0 || record.nNominal > record.nSize ||
        record.vecRanges.empty())
        return false;
    uint64_t next = 0;
    for (size_t i = 0; i < record.vecRanges.size(); ++i) {
        const PartSpan& span = record.vecRanges[i];
        const bool last = i + 1 == record.vecRanges.size();
        // Example: with size 10 and nominal 4, the ranges 0+4, 4+4, 8+2 are accepted. The ranges
        // 0+4, 4+2, 6+4 fail, because the middle range is short.
        if (span.nFirst != next || span.nLength == 0 || span.nLength > record.nNominal ||
            (!last && span.nLength != record.nNominal))
            return false;
        next += span.nLength;
    }
    // The ranges must end exactly at the file's size, so both a missing tail and an overshoot
    // fail.
    return next == record.nSize;
}

// The next word of `text` up to a space (or the end), taken off `text`.
std::string_view TakeWord(std::string_view& text) {
    // Example: "12 34" yields "12" and leaves "34". Taking the last word leaves the text empty,
    // and an empty text yields an empty word.
    const size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    return word;
}

bool ParseHex64(std::string_view text, uint64_t& value) {
    value = 0;
    for (char c : text) {
        int digit = -1;
        // Only lowercase digits are accepted, matching what Hex64 writes; an uppercase letter
        // makes the parse return false.
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0) return false;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    // The length is checked after the loop, so anything but exactly 16 digits fails even when
    // every digit is valid.
    return text.size() == 16;
}

std::string Hex64(uint64_t value) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Fills the text from the right, so the result is always 16 zero-padded characters; for
    // example, 255 becomes "00000000000000ff".
    for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = kDigits[value & 15];
    return text;
}

PartsRecordError ParseRanges(CLineReader& lines, uint64_t count, PartsRecord& record) {
    for (uint64_t i = 0; i < count; ++i) {
        std::string_view value;
        // A missing range line means there are fewer ranges than count claims, so the error blames
        // the count rather than the field.
        if (!TakeField(lines, "range", value)) return PartsRecordError::TooManyRanges;
        // The four words are the first byte, the length, the proven bytes and a 32-digit digest
        // whose first half is the high 64 bits.
        const std::string_view firstText = TakeWord(value), lengthText = TakeWord(value),
                               provenText = TakeWord(value), digest = TakeWord(value);
        uint64_t first = 0, length = 0, proven = 0, high = 0, low = 0;
        // Anything after the fourth word is refused, and the proven bytes may not exceed the
        // range's own length.
        if (!value.empty() || !ParseNumber(firstText, UINT32_MAX, first) ||
            !ParseNumber(lengthText, UINT32_MAX, length) || !ParseNumber(provenText, length, proven) ||
            digest.size() != 32 || !ParseHex64(digest.substr(0, 16), high) ||
            !ParseHex64(digest.substr(16), low))
            return PartsRecordError::Malformed;
        record.vecRanges.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(length)});
        record.vecProofs.push_back({static_cast<uint32_t>(proven), high, low});
    }
    // Lines left over after the last range also mean the count was wrong.
    return lines.AtEnd() ? PartsRecordError::None : PartsRecordError::TooManyRanges;
}

}  // namespace

std::wstring PartsRecordPath(const std::wstring& target) {
    return target + kRecordSuffix;
}

std::wstring PartFilePath(const std::wstring& target, uint32_t index) {
    // Example: index 2 of "a.bin" gives "a.bin_2".
    return target + L"_" + std::to_wstring(index);
}

std::string FormatPartsRecord(const PartsRecord& record) {
    std::string text = std::string(kMagic) + " " + std::to_string(kPartsRecordVersion) + "\n";
    text += "url " + record.strUrl + "\n";
    text += "size " + std::to_string(record.nSize) + "\n";
    text += "time " + std::to_string(record.nServerTime) + "\n";
    // An empty validator is written as "-", because TakeField cannot read an empty value; the
    // parser turns "-" back into an empty validator.
    text += "validator " + (record.strValidator.empty() ? std::string("-") : record.strValidator) + "\n";
    text += "nominal " + std::to_string(record.nNominal) + "\n";
    text += "count " + std::to_string(record.vecRanges.size()) + "\n";
    for (size_t i = 0; i < record.vecRanges.size(); ++i) {
        const PartSpan& span = record.vecRanges[i];
        // A range with no stored proof is written with a default PartProof.
        const PartProof proof = i < record.vecProofs.size() ? record.vecProofs[i] : PartProof();
        // Example line: "range 0 4194304 1048576 " followed by 32 hex digits, high half first.
        text += "range " + std::to_string(span.nFirst) + " " + std::to_string(span.nLength) + " " +
                std::to_string(proof.nLength) + " " + Hex64(proof.nHigh) + Hex64(proof.nLow) + "\n";
    }
    return text;
}

PartsRecordError ParsePartsRecord(std::string_view text, PartsRecord& record) {
    // The size is checked before any line is read.
    if (text.size() > kMaxRecordBytes) return PartsRecordError::TooLarge;
    CLineReader lines(text);
    std::string_view version;
    if (!TakeField(lines, kMagic, version)) return PartsRecordError::NotARecord;
    uint64_t number = 0;
    // A version that is not a number is also reported as WrongVersion.
    if (!ParseNumber(version, UINT32_MAX, number) || number != kPartsRecordVersion)
        return PartsRecordError::WrongVersion;

    PartsRecord read;
    std::string_view url, validator;
    uint64_t size = 0, time = 0, nominal = 0, count = 0;
    // The fields must appear in exactly this order, and the first missing or damaged one stops the
    // parse as Malformed. The time is bounded by INT64_MAX, so the later cast to int64_t keeps its
    // value.
    if (!TakeField(lines, "url", url) || !IsRecordableUrl(url) ||
        !TakeNumber(lines, "size", UINT32_MAX, size) || !TakeNumber(lines, "time", INT64_MAX, time) ||
        !TakeField(lines, "validator", validator) || !IsRecordableValidator(validator) ||
        !TakeNumber(lines, "nominal", UINT32_MAX, nominal))
        return PartsRecordError::Malformed;
    std::string_view countText;
    // The UINT64_MAX / 10 bound only keeps the digits parseable; the real limit is kMaxRanges,
    // checked next.
    if (!TakeField(lines, "count", countText) || !ParseNumber(countText, UINT64_MAX / 10, count))
        return PartsRecordError::Malformed;
    // Zero ranges cannot cut a file, and too many are refused before any memory is reserved for
    // them.
    if (count == 0 || count > kMaxRanges) return PartsRecordError::TooManyRanges;
    read.strUrl = url;
    read.nSize = static_cast<uint32_t>(size);
    read.nServerTime = static_cast<int64_t>(time);
    if (validator != "-") read.strValidator = validator;
    read.nNominal = static_cast<uint32_t>(nominal);
    read.vecRanges.reserve(static_cast<size_t>(count));
    read.vecProofs.reserve(static_cast<size_t>(count));
    const PartsRecordError ranges = ParseRanges(lines, count, read);
    if (ranges != PartsRecordError::None) return ranges;
    if (!CutsTheFile(read)) return PartsRecordError::Inconsistent;
    // Results are built in a scratch record first, so `record` changes only on success.
    record = std::move(read);
    return PartsRecordError::None;
}

PartsRecordError ReadPartsRecord(const std::wstring& target, PartsRecord& record) {
    const fs::path path = platform::ToPath(PartsRecordPath(target));
    std::error_code ec;
    // symlink_status does not follow links, so a link in the record's place is treated as no
    // record.
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) return PartsRecordError::Missing;
    std::string text;
    if (!platform::ReadFileBytes(path, text, kMaxRecordBytes + 1)) return PartsRecordError::Missing;
    return ParsePartsRecord(text, record);
}

bool WritePartsRecord(const std::wstring& target, const PartsRecord& record) {
    // The whole text goes through WriteFileAtomically, so each write replaces the record in one
    // piece.
    return platform::WriteFileAtomically(platform::ToPath(PartsRecordPath(target)),
                                         FormatPartsRecord(record));
}

void RemovePartsRecord(const std::wstring& target) {
    std::error_code ec;
    // The error_code overload lets a missing record or a failed removal pass silently.
    fs::remove(platform::ToPath(PartsRecordPath(target)), ec);
}

const char* DescribePartsRecordError(PartsRecordError error) {
    switch (error) {
        case PartsRecordError::None:
            return "usable";
        case PartsRecordError::Missing:
            return "no record";
        case PartsRecordError::TooLarge:
            return "too large";
        case PartsRecordError::NotARecord:
            return "not a parts record";
        case PartsRecordError::WrongVersion:
            return "another version";
        case PartsRecordError::Malformed:
            return "a field is damaged";
        case PartsRecordError::TooManyRanges:
            return "the range count is wrong or too large";
        case PartsRecordError::Inconsistent:
            return "the ranges do not cut the file";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown";
}
