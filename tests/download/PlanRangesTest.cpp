/*
 * Checks how PlanRanges cuts a file into ranges, each written to a part file named after the
 * target, and what a new plan keeps of the parts and record that an earlier plan of the same
 * target left. Planning reads process-wide state: the processor count from ScratchPlatform or
 * SetSystemInformation, the server time held by the CInstallPublic instance, and the install log
 * it writes its decisions to, so the fixtures reset that state after each test. The resume cases
 * plan twice, once to get a record and again after each case has changed the parts, the record or
 * the server's answer. DownloadTotals, the byte and file counters a plan adds to, is checked on
 * its own at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "download/DownloadTotals.h"
#include "download/PartDigest.h"
#include "download/PartsRecord.h"
#include "download/PlanRanges.h"
#include "platform/InstallLog.h"
#include "platform/TextConv.h"
#include "state/InstallPublic.h"
#include "support/ScratchPlatform.h"
#include "support/ProcessState.h"

namespace {

// One expected plan: size and processor count go in; the range count, the first range's length and
// the last range's start and length come out.
struct PlanCase {
    const char* name;
    uint32_t size;
    uint32_t processors;
    uint32_t nominal;
    size_t count;
    uint32_t lastFirst;  // first byte of the last range
    uint32_t lastLength;
    // False plans as for a server that answers no byte ranges.
    bool rangesServed = true;
};
void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class PlanRangesTest : public ::testing::TestWithParam<PlanCase> {
protected:
    // Resets process-wide state so the processor count and shared instances of one case do not
    // reach the next.
    void TearDown() override { testsupport::ResetProcessState(); }
};

TEST_P(PlanRangesTest, CutsTheFile) {
    const PlanCase& c = GetParam();
    // Planning reads the processor count from this scratch platform, so c.processors decides how
    // many ranges a large file gets.
    testsupport::ScratchPlatform scratch(platform::kProcessorArchitectureAmd64, c.processors);
    const std::wstring target = platform::Utf8ToWide((scratch.Dir() / "setup.exe").string());
    const auto ranges = PlanRanges("https://h/setup.exe", target, c.size, c.rangesServed);
    ASSERT_EQ(ranges.size(), c.count);
    uint64_t covered = 0;
    // Range i must carry index i, start where range i-1 ended, and write to the target's path plus
    // "_" and i.
    for (size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(ranges[i]->GetRangeIndex(), i);
        EXPECT_EQ(ranges[i]->GetFirstByte(), covered) << "ranges must follow each other";
        EXPECT_EQ(ranges[i]->GetPartPath(), target + L"_" + std::to_wstring(i));
        EXPECT_EQ(ranges[i]->GetTargetPath(), target);
        covered += ranges[i]->GetRangeLength();
    }
    // The lengths must add up to the file's size, so together with the chained starts no byte is
    // missed or planned twice.
    EXPECT_EQ(covered, c.size);
    EXPECT_EQ(ranges.back()->GetFirstByte(), c.lastFirst);
    EXPECT_EQ(ranges.back()->GetRangeLength(), c.lastLength);
    EXPECT_EQ(ranges.front()->GetRangeLength(), c.nominal);
}

// The cases expect one range up to 104857600 bytes. Above that, the nominal length is the size
// divided by the processor count, rounded down, and a remainder gets its own range: on 4
// processors 250000001 / 4 = 62500000 with 1 left, giving 4 full ranges and a 1-byte range at
// 250000000, 5 in all; on 8, 104857601 gives 13107200 and 9 ranges. Without ranges served, the
// whole file is one range.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanRangesTest,
    ::testing::Values(PlanCase{"Exactly100MiBIsOneRange", 104857600, 4, 104857600, 1, 0, 104857600},
                      PlanCase{"RemainderOfOneByteOn4", 250000001, 4, 62500000, 5, 250000000, 1},
                      PlanCase{"RemainderOfOneByteOn8", 104857601, 8, 13107200, 9, 104857600, 1},
                      PlanCase{"EvenSplitOn2", 536870912, 2, 268435456, 2, 268435456, 268435456},
                      PlanCase{"SmallFile", 5000, 8, 5000, 1, 0, 5000},
                      PlanCase{"RangesNotServedIsOneRange", 250000001, 4, 250000001, 1, 0, 250000001, false}),
    [](const auto& info) { return std::string(info.param.name); });

// 209715203 bytes on 2 processors is 2 ranges of 104857601 bytes plus 1 byte, hence 3 ranges.
TEST(PlanRanges, NewPlanDeletesOldPartsAndCountsTheFile) {
    testsupport::ScratchPlatform scratch(platform::kProcessorArchitectureAmd64, 2);
    const auto target = scratch.Dir() / "big.exe";
    // Parts with no record behind them; the new plan must delete them.
    testsupport::WriteFile(target.string() + "_0", "old");
    testsupport::WriteFile(target.string() + "_1", "old");
    DownloadTotals::Reset();
    EXPECT_EQ(PlanRanges("https://h/big.exe", platform::Utf8ToWide(target.string()), 209715203, true).size(),
              3u);
    EXPECT_FALSE(std::filesystem::exists(target.string() + "_0"));
    EXPECT_FALSE(std::filesystem::exists(target.string() + "_1"));
    // A zero-byte file gets no ranges yet still counts: after Reset the totals hold both calls'
    // files but only the first call's bytes.
    EXPECT_TRUE(PlanRanges("https://h/none.exe", L"/nowhere/none.exe", 0, true).empty());
    EXPECT_EQ(DownloadTotals::TotalBytes(), 209715203u);
    EXPECT_EQ(DownloadTotals::FileCount(), 2);
    // Releases the CInstallPublic instance, since this test has no fixture TearDown to reset it.
    CInstallPublic::Release();
}

// What a new plan makes of the parts and the record an earlier plan of big.exe left: three ranges
// (two of 104857601 bytes, one of 1), parts of 1000, 2000 and 1 bytes.
constexpr uint32_t kBigSize = 209715203;
// Set as the server time before the first plan; a second plan keeps parts only when the record
// holds this same time.
constexpr int64_t kBigTime = 1700000000;

// One resume scene: change edits the folder, the record or the second plan's inputs after the
// first record holds proofs for every part; the other fields are what must follow.
struct ResumeCase {
    const char* name;
    // Changes the scene between the two plans; may change the second plan's address, size or
    // processor count.
    std::function<void(const std::filesystem::path& target, std::string& url, uint32_t& size,
                       uint32_t& processors)>
        change;
    std::vector<std::optional<size_t>> parts;  // what each part holds after the second plan
    const char* logged;                        // a line the second plan wrote to the log
    bool recorded = true;                      // the second plan's record is on disk
};
void PrintTo(const ResumeCase& c, std::ostream* os) {
    *os << c.name;
}

class ResumeDecision : public ::testing::TestWithParam<ResumeCase> {
protected:
    // Closes the log before the fixture's scratch member is destroyed, then resets the state the
    // plans changed.
    void TearDown() override {
        platform::CloseInstallLog();
        testsupport::ResetProcessState();
    }

    // A member, so the log in it is closed before the folder goes: Windows keeps an open file.
    testsupport::ScratchPlatform scratch{platform::kProcessorArchitectureAmd64, 2};
};

TEST_P(ResumeDecision, KeepsOnlyPartsOfTheSameFileAndPlan) {
    const ResumeCase& c = GetParam();
    // Each case's decision is read back from this log.
    ASSERT_TRUE(platform::OpenInstallLog(platform::Utf8ToWide((scratch.Dir() / "logs").string())));
    const std::filesystem::path target = scratch.Dir() / "big.exe";
    const std::wstring wideTarget = platform::Utf8ToWide(target.string());
    // The record stores the server time, so it must be set before the first plan.
    CInstallPublic::Instance()->SetServerTime("big.exe", kBigTime);
    ASSERT_EQ(PlanRanges("https://h/big.exe", wideTarget, kBigSize, true).size(), 3u);
    PartsRecord first;
    ASSERT_EQ(ReadPartsRecord(wideTarget, first), PartsRecordError::None)
        << "a plan is recorded as it begins";
    // Parts of 1000 and 2000 bytes sit inside their 104857601-byte ranges, and the 1-byte part
    // fills the last range exactly.
    const std::string parts[] = {std::string(1000, 'a'), std::string(2000, 'b'), "c"};
    for (size_t i = 0; i < 3; ++i) {
        testsupport::WriteFile(target.string() + "_" + std::to_string(i), parts[i]);
        // As the range's checkpoint records it.
        CPartDigest digest;
        // Each proof covers the whole part written, so a part later found shorter than its proof
        // is refused.
        digest.Update(parts[i].data(), parts[i].size());
        first.vecProofs[i] = digest.Proof();
    }
    // Writes the record again, now holding the proofs.
    ASSERT_TRUE(WritePartsRecord(wideTarget, first));

    std::string url = "https://h/big.exe";
    uint32_t size = kBigSize, processors = 2;
    // The second plan's inputs start equal to the first's; only the case's change makes them
    // differ.
    c.change(target, url, size, processors);
    // Installs the possibly changed processor count for the second plan, replacing the one
    // ScratchPlatform set.
    platform::SetSystemInformation(std::make_shared<platform::CFixedSystemInfo>(
        platform::SystemInfo{platform::kProcessorArchitectureAmd64, processors}));
    const auto ranges = PlanRanges(url, wideTarget, size, true);

    for (size_t i = 0; i < c.parts.size(); ++i) {
        const std::filesystem::path part = target.string() + "_" + std::to_string(i);
        std::error_code ec;
        // The error_code form reports a failure through ec rather than an exception.
        const bool present = std::filesystem::is_regular_file(part, ec);
        EXPECT_EQ(present, c.parts[i].has_value()) << part;
        // Sizes are compared only for a part that is both present and expected.
        if (present && c.parts[i]) {
            EXPECT_EQ(std::filesystem::file_size(part), *c.parts[i]) << part;
        }
    }
    PartsRecord second;
    const PartsRecordError read = ReadPartsRecord(wideTarget, second);
    if (c.recorded) {
        ASSERT_EQ(read, PartsRecordError::None);
        EXPECT_EQ(second.strUrl, url);
        EXPECT_EQ(second.nSize, size);
        EXPECT_EQ(second.vecRanges.size(), ranges.size());
        // The new record must hold the server time the second plan saw, which
        // ServerFileHasAnotherTime changed.
        EXPECT_EQ(second.nServerTime, CInstallPublic::Instance()->GetServerTime(L"big.exe"));
    } else {
        // Without a server time no record is written at all.
        EXPECT_EQ(read, PartsRecordError::Missing);
    }
    const std::string log = testsupport::ReadFile(platform::WideToUtf8(platform::InstallLogPath()));
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
}

using Parts = std::vector<std::optional<size_t>>;
// Part sizes as written before the second plan: 1000, 2000 and 1 bytes.
const Parts kAllKept = {1000, 2000, 1};
// Every part deleted: a refused or missing record leaves nothing to resume.
const Parts kNoneKept = {std::nullopt, std::nullopt, std::nullopt};
// Leaves the scene as the first plan and the proofs left it.
auto Nothing = [](const std::filesystem::path&, std::string&, uint32_t&, uint32_t&) {};

// Refusing one part deletes only that part and keeps the others; a missing part is logged and
// costs the others nothing. A refused or missing record deletes all three parts.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResumeDecision,
    ::testing::Values(
        ResumeCase{"SameFileSamePlan", Nothing, kAllKept,
                   "range 1 of big.exe keeps its part: 2000 of 2000 bytes proven, checked before it resumes"},
        ResumeCase{"PartLongerThanItsRange",
                   [](const std::filesystem::path& t, std::string&, uint32_t&, uint32_t&) {
                       // Two bytes into the last range, whose length is 1.
                       testsupport::WriteFile(t.string() + "_2", "cc");
                   },
                   {1000, 2000, std::nullopt},
                   "range 2 of big.exe starts over: its part is longer than its range (2 bytes held)"},
        ResumeCase{
            "PartShorterThanItsCheckpoint",
            [](const std::filesystem::path& t, std::string&, uint32_t&, uint32_t&) {
                // 1999 bytes, one fewer than the 2000 its proof covers.
                testsupport::WriteFile(t.string() + "_1", std::string(1999, 'b'));
            },
            {1000, std::nullopt, 1},
            "range 1 of big.exe starts over: its part is shorter than its checkpoint (1999 bytes held)"},
        ResumeCase{"NoCheckpoint",
                   [](const std::filesystem::path& t, std::string&, uint32_t&, uint32_t&) {
                       // Clears range 0's proof in the record on disk, so its 1000 bytes stand
                       // unproven.
                       PartsRecord record;
                       const std::wstring target = platform::Utf8ToWide(t.string());
                       ASSERT_EQ(ReadPartsRecord(target, record), PartsRecordError::None);
                       record.vecProofs[0] = PartProof();
                       ASSERT_TRUE(WritePartsRecord(target, record));
                   },
                   {std::nullopt, 2000, 1},
                   "range 0 of big.exe starts over: no checkpoint proves its part (1000 bytes held)"},
        ResumeCase{"PartIsAFolder",
                   [](const std::filesystem::path& t, std::string&, uint32_t&, uint32_t&) {
                       // Puts a folder under part 1's name.
                       std::filesystem::remove(t.string() + "_1");
                       std::filesystem::create_directory(t.string() + "_1");
                   },
                   {1000, std::nullopt, 1},
                   "range 1 of big.exe starts over: its part is not a regular file (0 bytes held)"},
        ResumeCase{"PartMissing",
                   [](const std::filesystem::path& t, std::string&, uint32_t&, uint32_t&) {
                       std::filesystem::remove(t.string() + "_0");
                   },
                   {std::nullopt, 2000, 1},
                   "range 0 of big.exe has no part"},
        ResumeCase{"ServerFileHasAnotherTime",
                   [](const std::filesystem::path&, std::string&, uint32_t&, uint32_t&) {
                       // One second off the time the record holds.
                       CInstallPublic::Instance()->SetServerTime("big.exe", kBigTime + 1);
                   },
                   kNoneKept, "record refused for big.exe: the file on the server has another time"},
        ResumeCase{"ServerFileHasAnotherSize",
                   [](const std::filesystem::path&, std::string&, uint32_t& size, uint32_t&) { size += 2; },
                   kNoneKept, "record refused for big.exe: the file on the server has another size"},
        ResumeCase{"AnotherAddress",
                   [](const std::filesystem::path&, std::string& url, uint32_t&, uint32_t&) {
                       // Same file name and size at another host, so only the address differs.
                       url = "https://mirror/big.exe";
                   },
                   kNoneKept, "record refused for big.exe: another address"},
        ResumeCase{"AnotherPlan",
                   // One range now: the parts past it go because the old record names them.
                   [](const std::filesystem::path&, std::string&, uint32_t&, uint32_t& processors) {
                       // With one processor the second plan's cut differs from the record's 3
                       // ranges.
                       processors = 1;
                   },
                   kNoneKept, "record refused for big.exe: another range plan"},
        ResumeCase{
            "DamagedRecord",
            [](const std::filesystem::path& t, std::string&, uint32_t&,
               uint32_t&) { testsupport::WriteFile(t.string() + ".movelo-parts", "movelo-parts 2\nurl"); },
            kNoneKept, "record refused for big.exe: a field is damaged"},
        ResumeCase{"NoRecord",
                   [](const std::filesystem::path& t, std::string&, uint32_t&,
                      uint32_t&) { std::filesystem::remove(t.string() + ".movelo-parts"); },
                   kNoneKept, "no parts record for big.exe: a new plan of 3 ranges"},
        ResumeCase{"ServerGivesNoTime",
                   [](const std::filesystem::path&, std::string&, uint32_t&,
                      uint32_t&) { CInstallPublic::Instance()->SetServerTime("big.exe", 0); },
                   kNoneKept, "big.exe will not resume in a later run: the server gives no modification time",
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DownloadTotals, ResetThenTwoFiles) {
    // AddFile before Reset shows that Reset clears both counters.
    DownloadTotals::AddFile(12345);
    DownloadTotals::Reset();
    EXPECT_EQ(DownloadTotals::TotalBytes(), 0u);
    EXPECT_EQ(DownloadTotals::FileCount(), 0);
    DownloadTotals::AddFile(70);
    DownloadTotals::AddFile(30);
    EXPECT_EQ(DownloadTotals::TotalBytes(), 100u);
    EXPECT_EQ(DownloadTotals::FileCount(), 2);
    // The cases expect one over the file count: 1/2 for two files, and 1/3 as the same float value
    // once a third is added.
    EXPECT_EQ(DownloadTotals::FileWeight(), 0.5f);
    DownloadTotals::AddFile(1);
    EXPECT_EQ(static_cast<double>(DownloadTotals::FileWeight()), static_cast<double>(1.0f / 3.0f));
}

}  // namespace
