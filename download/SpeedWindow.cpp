/*
 * Add stores bytes as timestamped samples under the lock, and Prune drops samples older than the
 * window. BytesPerSecond prunes, sums the rest, and divides by the time since the first byte, kept
 * between kMinSpan and the window.
 */
#include "download/SpeedWindow.h"

#include <algorithm>

CSpeedWindow::CSpeedWindow(NowFn now, std::chrono::milliseconds window)
    : m_fnNow(std::move(now)), m_window(std::max(window, kMinSpan)) {}

void CSpeedWindow::Add(uint64_t bytes) {
    if (bytes == 0) return;
    std::lock_guard<std::mutex> lock(m_mtx);
    const Clock::time_point now = m_fnNow();
    if (!m_bStarted) {
        m_bStarted = true;
        m_tFirstByte = now;
    }
    // Writes at 0 ms and 4 ms share one sample stamped 0 ms; a write at 12 ms opens a new one.
    if (!m_samples.empty() && now - m_samples.back().when < kSlot) {
        m_samples.back().bytes += bytes;
    } else {
        m_samples.push_back({now, bytes});
    }
    // Pruned here too, so a meter that nobody reads stays small.
    Prune(now);
}

void CSpeedWindow::Restart() {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_samples.clear();
    m_bStarted = false;
}

double CSpeedWindow::BytesPerSecond() {
    std::lock_guard<std::mutex> lock(m_mtx);
    if (!m_bStarted) return 0.0;
    const Clock::time_point now = m_fnNow();
    Prune(now);
    uint64_t bytes = 0;
    for (const Sample& sample : m_samples) bytes += sample.bytes;
    if (bytes == 0) return 0.0;
    const auto sinceFirst = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_tFirstByte);
    // With 6000 bytes 500 ms after the first byte, the divisor is 1000 ms, giving 6000 B/s; 5 s
    // in, it is the 3000 ms window.
    const std::chrono::milliseconds span = std::clamp(sinceFirst, kMinSpan, m_window);
    return static_cast<double>(bytes) * 1000.0 / static_cast<double>(span.count());
}

void CSpeedWindow::Prune(Clock::time_point now) {
    while (!m_samples.empty() && m_samples.front().when <= now - m_window) m_samples.pop_front();
}
