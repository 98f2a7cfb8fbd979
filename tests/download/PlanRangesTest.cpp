#include "download/PlanRanges.h"

#include <gtest/gtest.h>

#include "download/DownloadTotals.h"
#include "platform/TextConv.h"
#include "state/InstallPublic.h"
#include "support/ScratchPlatform.h"

namespace {

struct PlanCase {
    const char* name;
    uint32_t size;
    uint32_t processors;
    uint32_t nominal;
    size_t count;
    uint32_t lastFirst;   // first byte of the last range
    uint32_t lastLength;
    bool rangesServed = true;
};
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }


class PlanRangesTest : public ::testing::TestWithParam<PlanCase> {
protected:
    void TearDown() override { CInstallPublic::Release(); }
};

TEST_P(PlanRangesTest, CutsTheFile) {
    const PlanCase& c = GetParam();
    testsupport::ScratchPlatform scratch(platform::kProcessorArchitectureAmd64, c.processors);
    const std::wstring target = platform::Utf8ToWide((scratch.Dir() / "setup.exe").string());
    const auto ranges = PlanRanges("https://h/setup.exe", target, c.size, c.rangesServed);
    ASSERT_EQ(ranges.size(), c.count);
    uint64_t covered = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(ranges[i]->GetRangeIndex(), i);
        EXPECT_EQ(ranges[i]->GetFirstByte(), covered) << "ranges must follow each other";
        EXPECT_EQ(ranges[i]->GetPartPath(), target + L"_" + std::to_wstring(i));
        EXPECT_EQ(ranges[i]->GetTargetPath(), target);
        covered += ranges[i]->GetRangeLength();
    }
    EXPECT_EQ(covered, c.size);
    EXPECT_EQ(ranges.back()->GetFirstByte(), c.lastFirst);
    EXPECT_EQ(ranges.back()->GetRangeLength(), c.lastLength);
    EXPECT_EQ(ranges.front()->GetRangeLength(), c.nominal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanRangesTest,
    ::testing::Values(PlanCase{"Exactly100MiBIsOneRange", 104857600, 4, 104857600, 1, 0, 104857600},
                      PlanCase{"RemainderOfOneByteOn4", 250000001, 4, 62500000, 5, 250000000, 1},
                      PlanCase{"RemainderOfOneByteOn8", 104857601, 8, 13107200, 9, 104857600, 1},
                      PlanCase{"EvenSplitOn2", 536870912, 2, 268435456, 2, 268435456, 268435456},
                      PlanCase{"SmallFile", 5000, 8, 5000, 1, 0, 5000},
                      PlanCase{"RangesNotServedIsOneRange", 250000001, 4, 250000001, 1, 0, 250000001, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlanRanges, NewPlanDeletesOldPartsAndCountsTheFile) {
    testsupport::ScratchPlatform scratch(platform::kProcessorArchitectureAmd64, 2);
    const auto target = scratch.Dir() / "big.exe";
    testsupport::WriteFile(target.string() + "_0", "old");
    testsupport::WriteFile(target.string() + "_1", "old");
    DownloadTotals::Reset();
    EXPECT_EQ(PlanRanges("https://h/big.exe", platform::Utf8ToWide(target.string()), 209715203, true).size(),
              3u);
    EXPECT_FALSE(std::filesystem::exists(target.string() + "_0"));
    EXPECT_FALSE(std::filesystem::exists(target.string() + "_1"));
    EXPECT_TRUE(PlanRanges("https://h/none.exe", L"/nowhere/none.exe", 0, true).empty());
    EXPECT_EQ(DownloadTotals::TotalBytes(), 209715203u);
    EXPECT_EQ(DownloadTotals::FileCount(), 2);
    CInstallPublic::Release();
}

TEST(DownloadTotals, ResetThenTwoFiles) {
    DownloadTotals::AddFile(12345);
    DownloadTotals::Reset();
    EXPECT_EQ(DownloadTotals::TotalBytes(), 0u);
    EXPECT_EQ(DownloadTotals::FileCount(), 0);
    DownloadTotals::AddFile(70);
    DownloadTotals::AddFile(30);
    EXPECT_EQ(DownloadTotals::TotalBytes(), 100u);
    EXPECT_EQ(DownloadTotals::FileCount(), 2);
    EXPECT_EQ(DownloadTotals::FileWeight(), 0.5f);
    DownloadTotals::AddFile(1);
    EXPECT_EQ(static_cast<double>(DownloadTotals::FileWeight()), static_cast<double>(1.0f / 3.0f));
}

}  // namespace
