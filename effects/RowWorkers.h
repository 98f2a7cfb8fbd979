#pragma once
// Splits the rows of a frame over a few threads that live as long as the process, so that a frame
// of a large slide is computed by all processors without starting threads for each frame.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace effects {

class CRowWorkers {
public:
    // Called with a band of rows [y0, y1) and the caller's context.
    using RowFunction = void (*)(void* pContext, int y0, int y1);

    // nThreads threads besides the caller (0: the caller does everything); fewer when the system
    // refuses more.
    explicit CRowWorkers(int nThreads);
    // Stops and joins the threads. No Run may be in progress.
    ~CRowWorkers();
    CRowWorkers(const CRowWorkers&) = delete;
    CRowWorkers& operator=(const CRowWorkers&) = delete;

    // The process's workers: one fewer than the processors, at most 7. Any thread may call it.
    static CRowWorkers& Shared();

    // Calls fn(pContext, y0, y1) for bands of rows that together cover [0, nRows) once, on the
    // calling thread and the workers, and returns when every band is done. A band starts at a
    // multiple of nGrain and ends at one or at nRows: on the workers it is nGrain rows; when the
    // workers are busy with another caller's rows (or fn itself calls Run), or there are none,
    // the caller does all rows as one band. Bands may run in any order and at the same time, so
    // fn must write only what belongs to its rows. Any thread may call it.
    void Run(int nRows, int nGrain, RowFunction fn, void* pContext);

    int Threads() const { return static_cast<int>(m_vecThreads.size()); }

private:
    struct CJob {
        RowFunction fn = nullptr;
        void* pContext = nullptr;
        int nRows = 0;
        int nGrain = 1;
        uint32_t nGeneration = 0;
    };
    void WorkerLoop();
    // Claims and runs bands of the job until none is left or a newer job has begun.
    void Work(const CJob& job);

    std::vector<std::thread> m_vecThreads;
    std::atomic<bool> m_bInUse{false};
    // The job's generation (high half) and its next unclaimed row (low half), claimed together so
    // that a worker waking late never takes rows of a newer job for an older one.
    std::atomic<uint64_t> m_nNext{0};
    std::mutex m_mutex;  // guards the fields below
    std::condition_variable m_cvWork;
    std::condition_variable m_cvDone;
    CJob m_job;
    int m_nBusy = 0;  // workers inside Work
    bool m_bStop = false;
};

// Runs f(y0, y1) over bands covering [0, nRows) with the shared workers (see CRowWorkers::Run);
// nGrain 0 picks a band height that spreads the rows evenly.
template <class F>
void ForRows(int nRows, F&& f, int nGrain = 0) {
    if (nRows <= 0) return;
    if (nGrain <= 0) nGrain = nRows >= 256 ? 16 : (nRows >= 64 ? 8 : 4);
    auto call = [](void* pContext, int y0, int y1) {
        (*static_cast<std::remove_reference_t<F>*>(pContext))(y0, y1);
    };
    CRowWorkers::Shared().Run(nRows, nGrain, call, const_cast<void*>(static_cast<const void*>(&f)));
}

}  // namespace effects
