/*
 * Keeps one stamp under a mutex and compares unsigned differences. With interval 250 and stamp
 * 1000, a call at 1249 fails, while one at 1250 passes and restamps.
 */
#include "runners/ProgressThrottle.h"

bool CProgressThrottle::Pass(uint64_t nowMs) {
    std::lock_guard<std::mutex> lock(m_mtx);
    if (!m_bStamped) {
        m_bStamped = true;
        m_tStamp = nowMs;
    }
    if (nowMs - m_tStamp < m_nIntervalMs) return false;
    m_tStamp = nowMs;
    return true;
}

void CProgressThrottle::Reset() {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_bStamped = false;
    m_tStamp = 0;
}
