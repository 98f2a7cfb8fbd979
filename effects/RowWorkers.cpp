/*
 * Runs a band function over a frame's rows on the caller plus long-lived worker threads. Run
 * publishes a job under the mutex with a new generation, wakes the workers and claims bands
 * itself. Every claimer takes the next nGrain rows from the packed generation/row counter. Run
 * returns once no worker is inside Work, then frees the pool for the next caller.
 */
#include "effects/RowWorkers.h"

#include <algorithm>
#include <system_error>

namespace effects {

CRowWorkers::CRowWorkers(int nThreads) {
    for (int i = 0; i < nThreads; ++i) {
        try {
            m_vecThreads.emplace_back([this] { WorkerLoop(); });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the callers do the rest of the rows
        }
    }
}

CRowWorkers::~CRowWorkers() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_cvWork.notify_all();
    for (std::thread& t : m_vecThreads) t.join();
    // A frame still being drawn on some thread while the process exits finds no workers and
    // does its rows alone.
    std::vector<std::thread>().swap(m_vecThreads);
}

CRowWorkers& CRowWorkers::Shared() {
    static CRowWorkers workers([] {
        const int processors = static_cast<int>(std::thread::hardware_concurrency());
        // Leaves a processor for the caller, which also draws rows: 4 processors give 3 workers.
        return std::clamp(processors - 1, 0, 7);
    }());
    return workers;
}

void CRowWorkers::Run(int nRows, int nGrain, RowFunction fn, void* pContext) {
    if (nRows <= 0) return;
    nGrain = std::max(nGrain, 1);
    // A second caller, or fn calling Run from a band, finds m_bInUse set and does all rows itself
    // instead of waiting.
    if (m_vecThreads.empty() || nRows <= nGrain || m_bInUse.exchange(true, std::memory_order_acquire)) {
        fn(pContext, 0, nRows);
        return;
    }
    CJob job;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        job = {fn, pContext, nRows, nGrain, m_job.nGeneration + 1};
        m_job = job;
        // Row 0 of the new generation: generation 3 stores 3 << 32, so a claimer holding
        // generation 2 stops.
        m_nNext.store(uint64_t{job.nGeneration} << 32, std::memory_order_release);
    }
    m_cvWork.notify_all();
    Work(job);
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Waits until every worker that entered Work for this job has left it.
        m_cvDone.wait(lock, [this] { return m_nBusy == 0; });
    }
    m_bInUse.store(false, std::memory_order_release);
}

void CRowWorkers::Work(const CJob& job) {
    uint64_t next = m_nNext.load(std::memory_order_acquire);
    for (;;) {
        if (static_cast<uint32_t>(next >> 32) != job.nGeneration) return;
        const int y0 = static_cast<int>(next & 0xFFFFFFFFu);
        if (y0 >= job.nRows) return;
        const int y1 = std::min(job.nRows, y0 + job.nGrain);
        // Succeeds only if nobody moved the counter since it was read. With nGrain 16 and next row
        // 32 it takes [32, 48).
        if (!m_nNext.compare_exchange_weak(next, (next & ~uint64_t{0xFFFFFFFFu}) | static_cast<uint32_t>(y1),
                                           std::memory_order_acq_rel, std::memory_order_acquire)) {
            continue;
        }
        job.fn(job.pContext, y0, y1);
        next = m_nNext.load(std::memory_order_acquire);
    }
}

void CRowWorkers::WorkerLoop() {
    uint32_t seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_cvWork.wait(lock, [&] { return m_bStop || m_job.nGeneration != seen; });
        if (m_bStop) return;
        const CJob job = m_job;
        seen = job.nGeneration;
        ++m_nBusy;
        lock.unlock();
        Work(job);
        lock.lock();
        if (--m_nBusy == 0) m_cvDone.notify_all();
    }
}

}  // namespace effects
