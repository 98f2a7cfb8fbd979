// The parts record read back strictly: every damage a file on disk can carry is refused with its
// reason, and what is accepted always describes ranges that cut the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "download/PartsRecord.h"
#include "platform/TextConv.h"
#include "support/ScratchDir.h"

namespace {

// Five ranges: four of the nominal size and one byte left over.
PartsRecord FiveRanges() {
    // The numbers leave a remainder on purpose: 4 × 62500000 = 250000000, one byte short of nSize
    // 250000001, so a fifth range of length 1 starts at 250000000.
    PartsRecord record;
    record.strUrl = "https://update.example/files/MoveloSetup.exe";
    record.nSize = 250000001;
    record.nServerTime = 1700000000;
    record.nNominal = 62500000;
    record.strValidator = "\"6553f100-ee6b281\"";
    // Ranges start at 0, 62500000, 125000000 and 187500000, each where the previous one ended;
    // GapBetweenRanges breaks exactly this chain.
    for (uint32_t i = 0; i < 4; ++i) record.vecRanges.push_back({i * 62500000, 62500000});
    record.vecRanges.push_back({250000000, 1});
    // One proof per range, in range order. Its first value is the byte count it covers, and the
    // parser refuses one larger than its range: the whole first range, 4194304 bytes of the
    // second, nothing for the third and fourth, and the single byte of the last, whose text
    // ProvenPastTheRange and NoDigest edit.
    record.vecProofs = {{62500000, 0x0123456789abcdefull, 0xfedcba9876543210ull},
                        {4194304, 0xaull, 0xbull},
                        {},
                        {},
                        {1, 0xffffffffffffffffull, 0}};
    return record;
}

// Field-by-field equality, used to show that a parse gives back exactly what was formatted.
bool SameRecord(const PartsRecord& a, const PartsRecord& b) {
    return a.strUrl == b.strUrl && a.nSize == b.nSize && a.nServerTime == b.nServerTime &&
           a.strValidator == b.strValidator && a.nNominal == b.nNominal && a.vecRanges == b.vecRanges &&
           a.vecProofs == b.vecProofs;
}

// Replaces only the first occurrence. When the text is absent the damage never happened, so
// EXPECT_NE names the missing text instead of leaving only a confusing comparison of the intact
// record's result with the expected error.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One row of the parse table: a name, a function that damages the intact formatted text, and the
// error ParsePartsRecord must return for that text.
struct ParseCase {
    const char* name;
    std::function<std::string(const std::string&)> damage;  // applied to FiveRanges' text
    PartsRecordError expected;
};
// Lets gtest name a case in its messages instead of printing the struct's raw bytes, std::function
// included.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class PartsRecordParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PartsRecordParse, RefusesEachDamageWithItsReason) {
    const ParseCase& c = GetParam();
    const std::string text = c.damage(FormatPartsRecord(FiveRanges()));
    PartsRecord record;
    // Sentinel: a refused parse must leave its output record untouched, so this value must survive
    // every error case.
    record.strUrl = "untouched";
    EXPECT_EQ(ParsePartsRecord(text, record), c.expected) << text;
    // Only the Intact row expects None, and then every field of FiveRanges must come back.
    if (c.expected == PartsRecordError::None) {
        EXPECT_TRUE(SameRecord(record, FiveRanges()));
    } else {
        EXPECT_EQ(record.strUrl, "untouched") << "a refused record must not fill the result";
    }
}

auto Same = [](const std::string& t) { return t; };
// Copies both strings into the returned lambda by value, because the case outlives the call that
// built it.
auto Swap = [](std::string from, std::string to) {
    return [from, to](const std::string& t) { return Replaced(t, from, to); };
};

// Each damage falls into one error class. A missing or altered first line is NotARecord. A first
// line naming another version, including a leading zero or a carriage return after the number, is
// WrongVersion. A bad field, wrong order, overflowing number or missing digest is Malformed. A
// count that is zero, above the limit or unequal to the range lines is TooManyRanges, and so are
// both truncations and an extra trailing line. Ranges that do not cut the file exactly are
// Inconsistent.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartsRecordParse,
    ::testing::Values(
        ParseCase{"Intact", Same, PartsRecordError::None},
        ParseCase{"Empty", [](const std::string&) { return std::string(); }, PartsRecordError::NotARecord},
        ParseCase{"Garbage",
                  [](const std::string&) {
                      // The length 10 is passed so the string keeps the bytes after its embedded
                      // zero byte; built from the literal alone it would stop there.
                      return std::string(
                          "\x7f"
                          "ELF\x02\x01\x01\0\0\n",
                          10);
                  },
                  PartsRecordError::NotARecord},
        ParseCase{"OtherMagic", Swap("movelo-parts 2", "movelo-part 2"), PartsRecordError::NotARecord},
        ParseCase{"NextVersion", Swap("movelo-parts 2", "movelo-parts 3"), PartsRecordError::WrongVersion},
        // Records of the version before digests count as none: their parts cannot be proven.
        ParseCase{"PreviousVersion", Swap("movelo-parts 2", "movelo-parts 1"),
                  PartsRecordError::WrongVersion},
        ParseCase{"VersionWithLeadingZero", Swap("movelo-parts 2", "movelo-parts 02"),
                  PartsRecordError::WrongVersion},
        ParseCase{"WindowsLineEnds", [](const std::string& t) { return Replaced(t, "2\n", "2\r\n"); },
                  PartsRecordError::WrongVersion},
        ParseCase{"NoValidatorLine", Swap("validator \"6553f100-ee6b281\"\n", ""),
                  PartsRecordError::Malformed},
        ParseCase{"ValidatorWithAControlCharacter",
                  Swap("6553f100-",
                       "6553\x01"
                       "f100-"),
                  PartsRecordError::Malformed},
        ParseCase{"ValidatorTooLong", Swap("6553f100-", std::string(kMaxRecordValidatorBytes, 'e')),
                  PartsRecordError::Malformed},
        ParseCase{"ProvenPastTheRange", Swap("range 250000000 1 1 ", "range 250000000 1 2 "),
                  PartsRecordError::Malformed},
        ParseCase{"DigestNotHex", Swap("0123456789abcdef", "0123456789abcdeg"), PartsRecordError::Malformed},
        ParseCase{"DigestInCapitals", Swap("0123456789abcdef", "0123456789ABCDEF"),
                  PartsRecordError::Malformed},
        ParseCase{"DigestTooShort",
                  Swap("0123456789abcdeffedcba9876543210", "0123456789abcdeffedcba987654321"),
                  PartsRecordError::Malformed},
        ParseCase{"NoDigest", Swap(" 1 1 ffffffffffffffff0000000000000000", " 1 1"),
                  PartsRecordError::Malformed},
        ParseCase{"TruncatedAfterTheAddress",
                  [](const std::string& t) { return t.substr(0, t.find("size")); },
                  PartsRecordError::Malformed},
        ParseCase{"TruncatedInTheLastRange", [](const std::string& t) { return t.substr(0, t.size() - 3); },
                  PartsRecordError::TooManyRanges},
        ParseCase{"LastLineWithoutItsEnd", [](const std::string& t) { return t.substr(0, t.size() - 1); },
                  PartsRecordError::TooManyRanges},
        ParseCase{"FieldsOutOfOrder",
                  Swap("size 250000001\ntime 1700000000", "time 1700000000\nsize 250000001"),
                  PartsRecordError::Malformed},
        ParseCase{"SizeWithLeadingZero", Swap("size 250000001", "size 0250000001"),
                  PartsRecordError::Malformed},
        ParseCase{"SizePast32Bits", Swap("size 250000001", "size 4294967296"), PartsRecordError::Malformed},
        ParseCase{"NegativeTime", Swap("time 1700000000", "time -1700000000"), PartsRecordError::Malformed},
        ParseCase{"TimePast64Bits", Swap("time 1700000000", "time 9999999999999999999"),
                  PartsRecordError::Malformed},
        ParseCase{"AddressWithAControlCharacter", Swap("files/", "fi\x1bles/"), PartsRecordError::Malformed},
        ParseCase{"AddressTooLong", Swap("files/", std::string(kMaxRecordUrlBytes, 'a') + "/"),
                  PartsRecordError::Malformed},
        ParseCase{"NoAddress", Swap("url https://update.example/files/MoveloSetup.exe", "url "),
                  PartsRecordError::Malformed},
        ParseCase{"CountPastTheLimit", Swap("count 5", "count 1025"), PartsRecordError::TooManyRanges},
        ParseCase{"CountPast64Bits", Swap("count 5", "count 99999999999999999999"),
                  PartsRecordError::Malformed},
        ParseCase{"CountZero", Swap("count 5", "count 0"), PartsRecordError::TooManyRanges},
        ParseCase{"CountBelowTheRanges", Swap("count 5", "count 4"), PartsRecordError::TooManyRanges},
        ParseCase{"CountAboveTheRanges", Swap("count 5", "count 6"), PartsRecordError::TooManyRanges},
        ParseCase{"LineAfterTheRanges", [](const std::string& t) { return t + "\n"; },
                  PartsRecordError::TooManyRanges},
        ParseCase{"RangeWithoutLength", Swap("range 250000000 1", "range 250000000"),
                  PartsRecordError::Malformed},
        ParseCase{"GapBetweenRanges", Swap("range 125000000 ", "range 125000001 "),
                  PartsRecordError::Inconsistent},
        ParseCase{"RangeShorterThanNominal", Swap("range 62500000 62500000", "range 62500000 62499999"),
                  PartsRecordError::Inconsistent},
        ParseCase{"LastRangePastTheFile", Swap("range 250000000 1", "range 250000000 2"),
                  PartsRecordError::Inconsistent},
        ParseCase{"NominalPastTheSize", Swap("nominal 62500000", "nominal 300000000"),
                  PartsRecordError::Inconsistent},
        ParseCase{"TooLarge", [](const std::string& t) { return t + std::string(kMaxRecordBytes, '#'); },
                  PartsRecordError::TooLarge}),
    [](const auto& info) { return std::string(info.param.name); });

// Formatting then parsing must give the same record for both shapes: five ranges with proofs and a
// validator, and the smallest plan of one byte in one range.
TEST(PartsRecord, TextRoundTripsForEveryPlanShape) {
    PartsRecord one;
    // The query characters ?, & and % must come back exactly as written.
    one.strUrl = "https://h/setup.exe?x=1&y=%20";
    one.nSize = 1;
    one.nServerTime = 1;
    one.nNominal = 1;
    one.vecRanges = {{0, 1}};
    // With an empty proof and no validator, both take their empty form in the text and must still
    // parse back equal.
    one.vecProofs = {{}};  // no validator, nothing proven
    for (const PartsRecord& record : {FiveRanges(), one}) {
        PartsRecord back;
        ASSERT_EQ(ParsePartsRecord(FormatPartsRecord(record), back), PartsRecordError::None);
        EXPECT_TRUE(SameRecord(back, record));
    }
}

// Gives each test a scratch folder. The record of a target lives beside it under the target's name
// plus a suffix, which RecordFile spells out so that tests can plant or inspect that file
// directly.
class PartsRecordFile : public ::testing::Test {
protected:
    // The record functions take the target as a wide string, so the UTF-8 scratch path is
    // converted.
    std::wstring Target() const { return platform::Utf8ToWide((m_dir.Path() / "setup.exe").string()); }
    std::filesystem::path RecordFile() const { return m_dir.Path() / "setup.exe.movelo-parts"; }
    testsupport::ScratchDir m_dir;
};

TEST_F(PartsRecordFile, WrittenWholeAndReadBack) {
    PartsRecord record;
    // Nothing has been written yet, so the read reports Missing rather than a parse error.
    EXPECT_EQ(ReadPartsRecord(Target(), record), PartsRecordError::Missing);
    // An unparsable file already under the record's name must be replaced whole by the write.
    testsupport::WriteFile(RecordFile(), "an older record");
    ASSERT_TRUE(WritePartsRecord(Target(), FiveRanges()));
    ASSERT_EQ(ReadPartsRecord(Target(), record), PartsRecordError::None);
    EXPECT_TRUE(SameRecord(record, FiveRanges()));
    // Nothing but the target's record is left in the folder: no temporary file.
    size_t files = 0;
    // Walks every entry in the folder, so a temporary file left by the write would show up as a
    // second entry or as a path other than the record's.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
        EXPECT_EQ(entry.path(), RecordFile());
        ++files;
    }
    EXPECT_EQ(files, 1u);
    RemovePartsRecord(Target());
    EXPECT_FALSE(std::filesystem::exists(RecordFile()));
}

TEST_F(PartsRecordFile, OnlyARegularFileOfBoundedSizeIsRead) {
    PartsRecord record;
    const std::filesystem::path real = m_dir.Path() / "elsewhere";
    testsupport::WriteFile(real, FormatPartsRecord(FiveRanges()));
#ifndef _WIN32  // Wine makes no symbolic links; the folder and the size still count there
    // The link points at a valid record, yet the read must report Missing: a link is not followed.
    std::filesystem::create_symlink(real, RecordFile());
    EXPECT_EQ(ReadPartsRecord(Target(), record), PartsRecordError::Missing) << "a link is not our record";
    std::filesystem::remove(RecordFile());
#endif
    // A folder under the record's name also counts as no record.
    std::filesystem::create_directory(RecordFile());
    EXPECT_EQ(ReadPartsRecord(Target(), record), PartsRecordError::Missing);
    std::filesystem::remove(RecordFile());
    // 8 << 20 is 8388608 bytes of 'x'. TooLarge rather than NotARecord shows that the size is
    // judged before the content.
    testsupport::WriteFile(RecordFile(), std::string(8 << 20, 'x'));
    EXPECT_EQ(ReadPartsRecord(Target(), record), PartsRecordError::TooLarge);
}

TEST_F(PartsRecordFile, WriteIntoAMissingFolderFailsAndLeavesNothing) {
    const std::wstring target = platform::Utf8ToWide((m_dir.Path() / "gone" / "setup.exe").string());
    EXPECT_FALSE(WritePartsRecord(target, FiveRanges()));
    // The failed write must not create the missing folder on its way.
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "gone"));
}

}  // namespace
