#pragma once
// The download speed the user sees: the bytes written to the part files over the last few
// seconds, summed over every range that feeds the meter. libcurl's average of an attempt counts
// the burst that fills the socket buffers at its start as if it were the pace, and keeps counting
// it for the whole attempt; a sliding window forgets it after a few seconds.
//
// Measuring starts with the first byte after construction or Restart. The figure is the bytes
// written in the window (now - window, now] divided by the window, or, while less than a window
// has passed since the first byte, by that time (at least kMinSpan, so one early block is no
// spike). No byte in the window: 0. Writes closer than kSlot to the previous sample are counted at
// that sample's time, which keeps a fast download to at most window / kSlot samples.
//
// Threads: every operation may be called from any thread (one lock).
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

class CSpeedWindow {
public:
    using Clock = std::chrono::steady_clock;
    using NowFn = std::function<Clock::time_point()>;

    static constexpr std::chrono::milliseconds kWindow{3000};
    static constexpr std::chrono::milliseconds kMinSpan{1000};
    static constexpr std::chrono::milliseconds kSlot{10};

    // `now` is the clock (tests pass one of their own); `window` is at least kMinSpan.
    explicit CSpeedWindow(NowFn now = &Clock::now, std::chrono::milliseconds window = kWindow);

    // Counts bytes that have just reached a part file.
    void Add(uint64_t bytes);
    // Forgets every sample; the next byte starts a new measurement (a resumed download).
    void Restart();
    // Bytes per second over the window, as described above.
    double BytesPerSecond();

private:
    struct Sample {
        Clock::time_point when;
        uint64_t bytes;
    };
    // Drops the samples that are out of the window at `now`. Caller holds the lock.
    void Prune(Clock::time_point now);

    const NowFn m_fnNow;
    const std::chrono::milliseconds m_window;
    std::mutex m_mtx;  // guards everything below
    std::deque<Sample> m_samples;
    bool m_bStarted = false;
    Clock::time_point m_tFirstByte;
};
