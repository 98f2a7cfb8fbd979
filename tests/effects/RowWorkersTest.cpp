// The row workers that effects split their frames over: every row done exactly once, whoever
// calls and however many call at once, and frames that do not depend on how rows were split.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "TestPictures.h"
#include "effects/EffectCatalog.h"
#include "effects/RowWorkers.h"

using effects::CRowWorkers;

namespace {

// Runs rows [0, nRows) in bands of nGrain on workers and counts how often each row was visited.
std::vector<int> Visits(CRowWorkers& workers, int nRows, int nGrain) {
    std::vector<std::atomic<int>> counts(static_cast<size_t>(nRows));
    std::atomic<bool> bBadBand{false};
    auto band = [&](int y0, int y1) {
        // Bands begin on a multiple of the grain and end on one or at the last row (the noise
        // effect relies on it); the caller alone takes all rows at once.
        if (y0 < 0 || y1 > nRows || y0 >= y1 || y0 % nGrain != 0 || (y1 % nGrain != 0 && y1 != nRows))
            bBadBand = true;
        for (int y = y0; y < y1; ++y) counts[static_cast<size_t>(y)].fetch_add(1);
    };
    workers.Run(
        nRows, nGrain, [](void* p, int y0, int y1) { (*static_cast<decltype(band)*>(p))(y0, y1); }, &band);
    EXPECT_FALSE(bBadBand) << nRows << " rows, bands of " << nGrain;
    std::vector<int> out;
    for (const auto& c : counts) out.push_back(c.load());
    return out;
}

TEST(RowWorkersTest, EveryRowIsDoneExactlyOnceInBandsAlignedToTheGrain) {
    struct Case {
        int nThreads, nRows, nGrain;
    };
    const Case cases[] = {
        {0, 100, 8},                                  // no workers: the caller alone
        {1, 1040, 16}, {3, 1040, 16}, {3, 1041, 16},  // a row left over
        {3, 5, 8},                                    // fewer rows than a band
        {3, 8, 8},     {3, 9, 8},     {7, 64, 1},    {2, 0, 4},
    };
    for (const Case& c : cases) {
        CRowWorkers workers(c.nThreads);
        EXPECT_EQ(workers.Threads(), c.nThreads);
        for (int round = 0; round < 20; ++round) {
            const std::vector<int> visits = Visits(workers, c.nRows, c.nGrain);
            for (size_t y = 0; y < visits.size(); ++y) {
                ASSERT_EQ(visits[y], 1)
                    << "row " << y << " of " << c.nRows << ", " << c.nThreads << " workers, round " << round;
            }
        }
    }
}

TEST(RowWorkersTest, CallersOnSeveralThreadsAndCallsFromInsideABandAllFinish) {
    CRowWorkers workers(2);
    std::atomic<int> failures{0};
    auto caller = [&] {
        for (int round = 0; round < 200; ++round) {
            for (int v : Visits(workers, 300, 7)) failures += v != 1;
        }
    };
    std::thread a(caller), b(caller);
    caller();
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);

    // A band that splits its own rows again: the inner call runs on the calling thread.
    std::atomic<int> inner{0};
    auto outer = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            for (int v : Visits(workers, 10, 3)) inner += v;
        }
    };
    workers.Run(
        40, 4, [](void* p, int y0, int y1) { (*static_cast<decltype(outer)*>(p))(y0, y1); }, &outer);
    EXPECT_EQ(inner, 40 * 10);
}

TEST(RowWorkersTest, WorkersStartAndStopCleanlyManyTimes) {
    for (int i = 0; i < 50; ++i) {
        auto workers = std::make_unique<CRowWorkers>(3);
        if (i % 2 == 0) Visits(*workers, 64, 4);
    }
    SUCCEED();
}

// The kinds whose rows depend on state carried from row to row (the noise's random sequence,
// the blur's column sums, blocks of several rows) and the 3-D renderer: a frame rendered while
// other threads keep the shared workers busy (so that its rows run on the caller alone) equals
// the same frame split over the workers.
TEST(RowWorkersTest, FramesAreTheSameWhetherTheRowsAreSplitOrNot) {
    const int w = 131, h = 97;
    const effects::CPicture from = fxtest::PatternPicture(w, h, 1), to = fxtest::PatternPicture(w, h, 2);
    const int numbers[] = {2, 6, 15, 16, 30, 31, 49, 57, 63, 64, 77, 80, 82};
    for (int number : numbers) {
        std::vector<std::vector<uint32_t>> split, alone;
        auto render = [&](std::vector<std::vector<uint32_t>>& frames) {
            auto effect = effects::CEffectCatalog::Make(number, w, h);
            for (int k = 1; k < effect->FrameCount(); ++k) {
                std::vector<uint32_t> frame(static_cast<size_t>(w) * h);
                effect->Render(static_cast<double>(k) / effect->FrameCount(), from, to,
                               effects::FrameTarget{frame.data(), w, h});
                frames.push_back(std::move(frame));
            }
        };
        render(split);
        // Keep the shared workers busy from another thread while this one renders.
        std::atomic<bool> bStop{false}, bBusy{false};
        std::thread busy([&] {
            auto spin = [&](int, int) {
                bBusy = true;
                while (!bStop) std::this_thread::yield();
            };
            while (!bStop) {
                effects::CRowWorkers::Shared().Run(
                    1000, 1, [](void* p, int y0, int y1) { (*static_cast<decltype(spin)*>(p))(y0, y1); },
                    &spin);
            }
        });
        while (!bBusy) std::this_thread::yield();
        render(alone);
        bStop = true;
        busy.join();
        ASSERT_EQ(split.size(), alone.size());
        for (size_t k = 0; k < split.size(); ++k) {
            ASSERT_EQ(split[k], alone[k]) << "effect " << number << ", frame " << k + 1;
        }
    }
}

}  // namespace
