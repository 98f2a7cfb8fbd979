#pragma once
// Limits progress reports to one per interval: the first call only sets the time stamp; a later
// call passes when at least the interval has gone by since the stamp, and moves the stamp.
// Thread-safe.
#include <cstdint>
#include <mutex>

class CProgressThrottle {
public:
    explicit CProgressThrottle(uint64_t intervalMs) : m_nIntervalMs(intervalMs) {}

    // `nowMs`: a tick count in milliseconds (wrapping is allowed).
    bool Pass(uint64_t nowMs);
    // Forgets the stamp, as at the start of the process.
    void Reset();

private:
    std::mutex m_mtx;
    uint64_t m_nIntervalMs;
    bool m_bStamped = false;
    uint64_t m_tStamp = 0;
};
