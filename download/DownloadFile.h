#pragma once
// One byte range of a remote file, downloaded over HTTPS into a part file of its own ("<target>_<n>")
// on a worker thread of its own, with retries and resumption from the part file.
//
// Lifecycle: construct, SetRange once, SetCallbacks, then Start/Stop any number of times.
// States: new -> running -> done, or stopped by Stop; after three failed attempts in a row the
// failed callback fires and the worker ends (state still running) until the next Start.
//
// Threads: the transfer and all three callbacks run on the worker, so callbacks must be safe to
// call from any thread. Start, Stop, IsDone and QueryProgress may be called from any thread;
// QueryProgress reads atomics only and takes no lock (call it from one thread at a time).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// libcurl's easy handle, as curl.h declares it; curl.h itself stays in .cpp files, since it brings
// <windows.h> along on Windows.
typedef void CURL;
struct curl_slist;
class CPartsLedger;

#include "download/DownloadInfo.h"
#include "download/PartDigest.h"
#include "download/SpeedWindow.h"
#include "download/TransferPolicy.h"
#include "state/FailureReason.h"

class CDownloadFile {
public:
    using ProgressFn = std::function<void(const _tagDownloadInfo&)>;
    using FinishedFn = std::function<void(const std::wstring&)>;  // the target path
    // Why the range gave up: the file changed on the server (at once, no retry: an answer of
    // another size or validator than planned), the proxy asked for credentials, the server's error
    // status, a part file that cannot be written (the disk full, or another system error), else the
    // transfer broken off kMaxFailedAttempts times.
    using FailedFn = std::function<void(const FailureReason&)>;

    static constexpr int STATE_NEW = 0;
    static constexpr int STATE_RUNNING = 1;
    static constexpr int STATE_DONE = 2;
    static constexpr int STATE_STOPPED = 3;

    static constexpr int kMaxFailedAttempts = 3;
    static constexpr const char* kUserAgent = "VANTOREL-QK-3.0-DOWNLOADER-USING-RANGE4";

    // `settings` are the transfer settings every attempt (and the probe of an unplanned range) uses.
    CDownloadFile(const std::string& url, const std::wstring& targetPath,
                  const download::TransferSettings& settings = download::InstallerTransferSettings());
    // Stops a worker that still runs (waits for it), closes the part file.
    ~CDownloadFile();
    CDownloadFile(const CDownloadFile&) = delete;
    CDownloadFile& operator=(const CDownloadFile&) = delete;

    // Stores the range, sets the index to start / nominal, and deletes an existing part file, so a
    // new plan begins with an empty part. `keepPart` keeps it instead, for a plan that resumes an
    // earlier run (the caller has checked that the part fits the range). Call once, before the
    // first Start. A nominal size of 0 leaves the index at 0.
    void SetRange(uint32_t rangeStart, uint32_t rangeLength, uint32_t nominalSize, bool keepPart = false);
    void SetCallbacks(ProgressFn progress, FinishedFn finished, FailedFn failed);
    // Every byte written to the part file from now on is also counted by `meter` (shared by the
    // ranges of one download). Call before Start, like SetCallbacks.
    void SetSpeedMeter(std::shared_ptr<CSpeedWindow> meter);
    // The plan this range belongs to: the file's size and validator as the probe saw them, and the
    // proofs of the parts. Every request then carries If-Range with the validator, an answer is
    // taken only for that size and version, no probe of its own is made, and the part is proven by
    // its running digest: checkpoints go to the ledger (every few MiB, and at the end of each
    // attempt), and a part this object did not write is trusted only as far as its last proof
    // matches again. Without a plan the range probes the file once itself and trusts its part.
    // Call before the first Start.
    void SetPlan(std::shared_ptr<CPartsLedger> ledger);

    // False for a done range. Otherwise starts a fresh worker (after joining one that has ended)
    // and returns true; a worker that is still downloading is left alone (also true).
    bool Start();
    // False when there is no worker to wait for. Otherwise marks the range stopped, waits for the
    // worker (a running transfer ends within about a second), closes the handle and the part file
    // (which stays on disk, so the next Start resumes) and returns true.
    bool Stop();
    bool IsDone() const { return m_nState.load() == STATE_DONE; }
    int GetState() const { return m_nState.load(); }

    // This range's share of the whole file in percent, its current speed in bytes per second and
    // its bytes held. A range that holds nothing yet (or knows no size) answers the last percent
    // and leaves `speed` and `held` untouched.
    void QueryProgress(double& percent, double& speed, uint32_t& held);

    const std::wstring& GetPartPath() const { return m_strPartPath; }
    const std::wstring& GetTargetPath() const { return m_strTargetPath; }
    const std::string& GetUrl() const { return m_strUrl; }
    uint32_t GetRangeIndex() const { return m_nRangeIndex; }
    uint32_t GetRangeLength() const { return m_nRangeLength; }
    // The range's first byte in the file: range index x nominal size.
    uint64_t GetFirstByte() const { return FirstByteOfRange(); }
    uint32_t GetBytesHeld() const { return m_nBytesHeld.load(); }

private:
    // User data of the progress function.
    struct ProgressContext {
        const std::string* pUrl = nullptr;
        CURL* pHandle = nullptr;
        const std::atomic<uint32_t>* pTotalSize = nullptr;
        const uint32_t* pHeldAtStart = nullptr;
        CDownloadFile* pOwner = nullptr;
    };
    // User data of the write function.
    struct PartFile {
        FILE* pFile = nullptr;
        CDownloadFile* pOwner = nullptr;
    };
    // What the server answered to the range request, judged on its first block (or at its end).
    // Changed: another size or version than planned.
    enum class EResponse { Unchecked, Accepted, RejectedStatus, RejectedRange, Changed };

    void WorkerLoop();
    // The pause between attempts; ends early once the stop flag is set.
    void Pause();
    void RequestStop();
    void Attempt();
    bool Prepare();
    int Transfer();  // a libcurl result code
    bool ApplyTransferSettings(uint64_t firstByte, uint64_t lastByte);
    void MarkDone();
    // Why the attempts failed (worker only, after the last failed attempt).
    FailureReason Failure(int result) const;
    void LogAttempt(int result) const;
    void ClosePartFile();
    // Cuts the part to the bytes the digest holds, or to what its last proof proves when this
    // object did not write them; worker only, part file closed.
    void ProvePart();
    void TrimPart(uint64_t length);
    void Checkpoint();
    std::string AnswerValidator() const;
    uint32_t PartFileSize() const;
    uint64_t FirstByteOfRange() const;
    EResponse JudgeResponse();
    size_t OnWrite(const char* data, size_t count);
    int OnProgress(int64_t totalToDownload, int64_t downloadedNow);

    static size_t WriteFunction(char* data, size_t size, size_t count, void* userdata);
    static int ProgressFunction(void* userdata, int64_t dltotal, int64_t dlnow, int64_t ultotal,
                                int64_t ulnow);

    std::thread m_thWorker;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bWorkerLive{false};  // the worker has not left its loop yet
    ProgressFn m_fnProgress;
    FinishedFn m_fnFinished;
    FailedFn m_fnFailed;
    std::shared_ptr<CSpeedWindow> m_pSpeedMeter;
    ProgressContext m_progress;
    PartFile m_partFile;
    std::mutex m_mtxFile;  // guards m_partFile.pFile
    uint32_t m_nHeldAtStart = 0;
    CURL* m_pHandle = nullptr;
    uint32_t m_nRangeStart = 0;
    int m_nFailedAttempts = 0;
    std::atomic<int> m_nState{STATE_NEW};
    std::atomic<uint32_t> m_nTotalSize{0};
    std::mutex m_mtxHandle;   // guards closing the handle from outside an attempt
    std::mutex m_mtxControl;  // one Start or Stop at a time
    std::mutex m_mtxPause;
    std::condition_variable m_cvPause;
    std::wstring m_strTargetPath;
    std::wstring m_strPartPath;
    std::string m_strUrl;
    const download::TransferSettings m_settings;
    uint32_t m_nRangeIndex = 0;
    uint32_t m_nRangeLength = 0;
    std::atomic<uint32_t> m_nBytesHeld{0};
    std::atomic<double> m_dSpeed{0.0};
    uint32_t m_nNominalSize = 0;
    double m_dLastPercent = 0.0;
    EResponse m_eResponse = EResponse::Unchecked;  // worker only, per attempt
    uint64_t m_nRequestFirst = 0;                  // first byte asked for by the current attempt
    uint64_t m_nSkipBytes = 0;  // worker only: bytes of a whole-file answer the part already holds
    long m_nLastStatus = 0;     // worker only: the HTTP status of the current attempt's answer
    int m_nWriteErrno = 0;      // worker only: why the part file took no bytes in this attempt; 0: it did
    int m_nOpenErrno = 0;       // worker only: why the part file could not be opened; 0: it was
    long m_nProxyCode = 0;      // worker only: the proxy's answer to the tunnel request; 0: none
    std::shared_ptr<CPartsLedger> m_pLedger;  // set before Start
    std::string m_strValidator;               // set before Start: what If-Range carries
    curl_slist* m_pRequestHeaders = nullptr;  // worker only
    CPartDigest m_digest;                     // worker only: the bytes of the part file
    uint64_t m_nCheckpointBytes = 0;          // worker only: the digest's bytes at the last checkpoint
    std::chrono::steady_clock::time_point m_tCheckpoint;  // worker only
};
