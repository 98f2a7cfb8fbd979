#pragma once
// The record kept beside a download's part files ("<target>.movelo-parts"): which file the parts
// belong to (address, total size, the server's modification time and validator) and how it was
// cut (nominal size, each range's first byte and length), and for each part how many of its bytes
// are proven and their digest (XXH3-128), so a later run trusts only bytes it can check again. A later run
// resumes the parts only when its own probe and plan give the same record, so the record is small, versioned,
// and read with fixed limits: it is a file on disk that anything may have damaged.
//
// The text, one field a line, each line ending in "\n", nothing else:
//   movelo-parts 2
//   url <address>
//   size <bytes>
//   time <seconds since 1970>
//   validator <ETag or Last-Modified as the server sent it, or "-" for none>
//   nominal <bytes>
//   count <ranges>
//   range <first byte> <length> <proven bytes> <digest>      (count lines, ascending)
// Numbers are plain decimal digits without leading zeros; the digest is 32 lowercase hex digits
// (high 64 bits first) of the part's first <proven bytes>. Records of version 1 held no digests and
// are refused (WrongVersion), which makes a clean download.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PartSpan {
    uint32_t nFirst = 0;
    uint32_t nLength = 0;
    bool operator==(const PartSpan& other) const {
        return nFirst == other.nFirst && nLength == other.nLength;
    }
};

// What a checkpoint proved of one part: its first nLength bytes have this digest.
struct PartProof {
    uint32_t nLength = 0;
    uint64_t nHigh = 0;
    uint64_t nLow = 0;
    bool operator==(const PartProof& other) const {
        return nLength == other.nLength && nHigh == other.nHigh && nLow == other.nLow;
    }
};

struct PartsRecord {
    std::string strUrl;
    uint32_t nSize = 0;
    int64_t nServerTime = 0;
    std::string strValidator;  // empty: the server gave none
    uint32_t nNominal = 0;
    std::vector<PartSpan> vecRanges;
    // One per range once read or planned; missing entries count as nothing proven.
    std::vector<PartProof> vecProofs;
};

// Why a record cannot be used; None for one that can.
enum class PartsRecordError {
    None,
    Missing,        // no record, or it cannot be read
    TooLarge,       // longer than kMaxRecordBytes
    NotARecord,     // does not start with the record's first line
    WrongVersion,   // a version this build does not write
    Malformed,      // a field missing, out of order, empty, too long, or not a number
    TooManyRanges,  // a count past kMaxRanges, or other than the range lines
    Inconsistent,   // the ranges do not cut the file by the nominal size, one after the other
};

constexpr int kPartsRecordVersion = 2;
constexpr size_t kMaxRecordBytes = 65536;
constexpr size_t kMaxRecordUrlBytes = 4096;
constexpr size_t kMaxRecordValidatorBytes = 256;
constexpr uint32_t kMaxRanges = 1024;

// "<target>.movelo-parts".
std::wstring PartsRecordPath(const std::wstring& target);
// The part file of range `index`: "<target>_<index>".
std::wstring PartFilePath(const std::wstring& target, uint32_t index);

// The record's text. A record that ParsePartsRecord would refuse gives text that it refuses too.
std::string FormatPartsRecord(const PartsRecord& record);

// Reads the text strictly: the exact layout above, every limit, ranges that cut `size` bytes
// into pieces of `nominal` bytes from byte 0, the last one holding the rest, and no part proven
// past its range. `record` is filled
// only on None. Never throws.
PartsRecordError ParsePartsRecord(std::string_view text, PartsRecord& record);

// The same for the record file beside `target`; at most kMaxRecordBytes + 1 bytes are read, and
// only from a regular file.
PartsRecordError ReadPartsRecord(const std::wstring& target, PartsRecord& record);

// Replaces the record beside `target` as a whole: written to a temporary file, flushed to the
// disk, then renamed over the record, so a crash leaves the old record or the new one. False, with
// nothing left behind, when it cannot be written.
bool WritePartsRecord(const std::wstring& target, const PartsRecord& record);

// Deletes the record beside `target`; nothing happens when there is none.
void RemovePartsRecord(const std::wstring& target);

// A few words for the log.
const char* DescribePartsRecordError(PartsRecordError error);
