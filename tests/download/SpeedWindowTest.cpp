// The speed meter's arithmetic on a clock the test moves by hand: the window's edges, the span of
// a young measurement, a burst that leaves the window, several ranges writing at once, idleness,
// and a restart.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "download/SpeedWindow.h"

namespace {

using std::chrono::milliseconds;

class SpeedWindow : public ::testing::Test {
protected:
    void At(int64_t ms) { m_nowMs = ms; }
    // Writes `bytes` at `ms`.
    void Write(int64_t ms, uint64_t bytes) {
        At(ms);
        m_meter.Add(bytes);
    }
    double RateAt(int64_t ms) {
        At(ms);
        return m_meter.BytesPerSecond();
    }

    std::atomic<int64_t> m_nowMs{0};
    CSpeedWindow m_meter{[this] { return CSpeedWindow::Clock::time_point(milliseconds(m_nowMs.load())); }};
};

TEST_F(SpeedWindow, OneBlockIsCountedOverTheTimeSinceItButAtLeastASecondUntilItLeavesTheWindow) {
    EXPECT_EQ(RateAt(0), 0.0) << "nothing written yet";
    Write(10000, 600);
    const struct {
        int64_t ms;
        double rate;
    } cases[] = {
        {10000, 600.0},          // no time has passed: one second at least, no spike
        {10500, 600.0},          // still under the least span
        {12000, 300.0},          // two seconds since the first byte
        {12999, 600.0 / 2.999},  // the last moment it is in the window
        {13000, 0.0},            // exactly one window old: out
        {20000, 0.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(RateAt(c.ms), c.rate) << c.ms;
}

TEST_F(SpeedWindow, ASteadyPaceIsMeasuredOverTheLastThreeSecondsOnly) {
    // A burst that fills the socket buffers at the start, then 1000 bytes a second in 100 ms steps.
    Write(0, 1'000'000);
    for (int64_t ms = 100; ms <= 2900; ms += 100) Write(ms, 100);
    EXPECT_GT(RateAt(2900), 300'000.0) << "the burst is real while it is in the window";
    for (int64_t ms = 3000; ms <= 10000; ms += 100) Write(ms, 100);
    // (7000, 10000] holds 30 steps: 3000 bytes over 3 s.
    EXPECT_DOUBLE_EQ(RateAt(10000), 1000.0);
    // No step since: the window has lost the one at 7100 at its old end and gained none.
    EXPECT_DOUBLE_EQ(RateAt(10100), 2900.0 / 3.0);
}

TEST_F(SpeedWindow, RangesWritingAtOnceAreSummed) {
    At(5000);
    m_meter.Add(1);  // the measurement begins one second before the threads write
    At(6000);
    constexpr int kRanges = 4;
    constexpr int kBlocks = 5000;
    std::vector<std::thread> ranges;
    for (int r = 0; r < kRanges; ++r) {
        ranges.emplace_back([this, r] {
            for (int i = 0; i < kBlocks; ++i) m_meter.Add(static_cast<uint64_t>(r + 1));
        });
    }
    for (std::thread& range : ranges) range.join();
    // 1 + (1 + 2 + 3 + 4) x 5000 bytes, one second after the first byte.
    EXPECT_DOUBLE_EQ(m_meter.BytesPerSecond(), 1.0 + 10.0 * kBlocks);
}

TEST_F(SpeedWindow, IdleComesToZeroAndARestartMeasuresAfresh) {
    for (int64_t ms = 0; ms <= 4000; ms += 500) Write(ms, 500);
    EXPECT_DOUBLE_EQ(RateAt(4000), 1000.0);
    EXPECT_GT(RateAt(6999), 0.0);
    EXPECT_EQ(RateAt(7000), 0.0) << "three seconds without a byte";

    Write(8000, 500);
    m_meter.Restart();
    EXPECT_EQ(RateAt(8000), 0.0) << "a restart forgets what was written before it";
    // The first byte after the restart starts the span again: one second at least, not the
    // eight seconds since the first byte of all.
    Write(9000, 2000);
    EXPECT_DOUBLE_EQ(RateAt(9500), 2000.0);
    EXPECT_DOUBLE_EQ(RateAt(11000), 1000.0);
}

}  // namespace
