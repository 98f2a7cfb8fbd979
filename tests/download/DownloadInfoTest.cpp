/*
 * Checks the download-info helpers: how FormatSpeed picks a unit, how FormatRemain and
 * SplitSeconds split seconds with truncation, and that _tagDownloadInfo starts at zero and copies
 * every field.
 */
#include "download/DownloadInfo.h"

#include <gtest/gtest.h>

TEST(DownloadInfo, FormatSpeedPicksTheUnitByStrictThresholds) {
    // A unit is taken only above 1024 of the smaller one: 1024 stays 1024.00B/s, while 1025 gives
    // 1025/1024 = 1.0009, shown as 1.00KB/s. The top unit reads G/s and keeps growing past 1024,
    // since no larger unit follows.
    const std::pair<double, const char*> cases[] = {
        {0, "0.00B/s"},           {1024, "1024.00B/s"},   {1025, "1.00KB/s"},
        {1048576, "1024.00KB/s"}, {1572864, "1.50MB/s"},  {1073741824.0, "1024.00MB/s"},
        {2147483648.0, "2.00G/s"}, {1536.0 * 1024 * 1024 * 1024, "1536.00G/s"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatSpeed(value), text) << value;
}

TEST(DownloadInfo, RemainingTimeIsSplitWithTruncation) {
    // Fractions are dropped, not rounded: 59.99 shows 59 seconds, 3599.999 stays under an hour,
    // and hours are not capped at two digits.
    const std::pair<double, const char*> cases[] = {
        {0, "00:00:00"}, {3725.9, "01:02:05"}, {59.99, "00:00:59"}, {360000, "100:00:00"}, {3599.999, "00:59:59"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatRemain(seconds), text) << seconds;
    const SplitTime split = SplitSeconds(3725.9);
    EXPECT_EQ(split.hours, 1);
    EXPECT_EQ(split.minutes, 2);
    EXPECT_EQ(split.seconds, 5);
}

TEST(DownloadInfo, ACopyCarriesEveryField) {
    _tagDownloadInfo info;
    EXPECT_EQ(info.nKind, 0);
    EXPECT_EQ(info.dPercent, 0.0);
    info = {"https://x/a", L"Vantorel Movelo", 42.5, "1.00KB/s", "00:00:01", 3, KIND_INSTALL};
    const _tagDownloadInfo copy = info;
    EXPECT_EQ(copy.strUrl, "https://x/a");
    EXPECT_EQ(copy.strStatus, L"Vantorel Movelo");
    EXPECT_EQ(copy.dPercent, 42.5);
    EXPECT_EQ(copy.strSpeed, "1.00KB/s");
    EXPECT_EQ(copy.strRemain, "00:00:01");
    EXPECT_EQ(copy.nIndex, 3);
    EXPECT_EQ(copy.nKind, KIND_INSTALL);
}
