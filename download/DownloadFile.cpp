#include "download/DownloadFile.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <type_traits>

#include "download/PartsLedger.h"
#include "download/PartsRecord.h"
#include "download/RemoteProbe.h"
#include "download/TransferPolicy.h"
#include "download/UpdateCheck.h"
#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/FinalPath.h"
#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "platform/TextConv.h"

// The header declares the progress callback without curl.h.
static_assert(std::is_same_v<curl_off_t, int64_t>);

namespace {

constexpr long kAttemptTimeoutSeconds = 180;
constexpr long kConnectTimeoutSeconds = 5;
constexpr auto kPause = std::chrono::milliseconds(50);
// A checkpoint writes the parts record (flushed to the disk): at most two a second per range, and
// only once 64 KiB more are proven, so a fast download pays little and a slow one still
// checkpoints often enough that a kill loses little.
constexpr uint64_t kCheckpointBytes = 64 * 1024;
constexpr auto kCheckpointInterval = std::chrono::milliseconds(500);

// A header of the last answer (after redirects); empty when absent.
std::string LastHeader(CURL* handle, const char* name) {
    curl_header* header = nullptr;
    if (curl_easy_header(handle, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || header->value == nullptr)
        return {};
    return header->value;
}

// A byte count that must equal `total`; `unknown` is the text that stands for a count not told.
bool MatchesTotal(const std::string& text, uint64_t total, const char* unknown) {
    if (text == unknown) return true;
    if (text.empty() || text.size() > 18) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value == total;
}

}  // namespace

CDownloadFile::CDownloadFile(const std::string& url, const std::wstring& targetPath,
                             const download::TransferSettings& settings)
    : m_strTargetPath(targetPath), m_strUrl(url), m_settings(settings) {
    m_partFile.pOwner = this;
    m_progress.pUrl = &m_strUrl;
    m_progress.pTotalSize = &m_nTotalSize;
    m_progress.pHeldAtStart = &m_nHeldAtStart;
    m_progress.pOwner = this;
}

CDownloadFile::~CDownloadFile() {
    RequestStop();
    if (m_thWorker.joinable()) {
        // Destroyed from one of its own callbacks: the worker cannot wait for itself.
        if (m_thWorker.get_id() == std::this_thread::get_id())
            m_thWorker.detach();
        else
            m_thWorker.join();
    }
    if (m_pHandle != nullptr) curl_easy_cleanup(m_pHandle);
    ClosePartFile();
    curl_slist_free_all(m_pRequestHeaders);
}

void CDownloadFile::SetPlan(std::shared_ptr<CPartsLedger> ledger) {
    m_pLedger = std::move(ledger);
    if (!m_pLedger) return;
    m_nTotalSize.store(m_pLedger->Size());
    m_strValidator = m_pLedger->Validator();
}

void CDownloadFile::SetRange(uint32_t rangeStart, uint32_t rangeLength, uint32_t nominalSize, bool keepPart) {
    m_nRangeStart = rangeStart;
    m_nRangeLength = rangeLength;
    m_nNominalSize = nominalSize;
    m_nRangeIndex = nominalSize == 0 ? 0 : rangeStart / nominalSize;
    m_strPartPath = PartFilePath(m_strTargetPath, m_nRangeIndex);
    if (keepPart) return;
    platform::RemoveFileIn(m_strPartPath, platform::FolderOfPath(m_strPartPath));
}

void CDownloadFile::SetCallbacks(ProgressFn progress, FinishedFn finished, FailedFn failed) {
    m_fnProgress = std::move(progress);
    m_fnFinished = std::move(finished);
    m_fnFailed = std::move(failed);
}

void CDownloadFile::SetSpeedMeter(std::shared_ptr<CSpeedWindow> meter) {
    m_pSpeedMeter = std::move(meter);
}

bool CDownloadFile::Start() {
    std::lock_guard<std::mutex> control(m_mtxControl);
    if (m_nState.load() == STATE_DONE) return false;
    if (m_thWorker.joinable()) {
        // Joining a worker that is still downloading would wait for its whole range.
        if (m_bWorkerLive.load() && !m_bStop.load()) return true;
        m_thWorker.join();
    }
    m_nState.store(STATE_RUNNING);
    m_bStop.store(false);
    m_nFailedAttempts = 0;
    m_bWorkerLive.store(true);
    m_thWorker = std::thread(&CDownloadFile::WorkerLoop, this);
    return true;
}

bool CDownloadFile::Stop() {
    std::lock_guard<std::mutex> control(m_mtxControl);
    if (!m_thWorker.joinable()) return false;
    // A done range stays done, so a later Start does not fetch it again.
    int running = STATE_RUNNING;
    m_nState.compare_exchange_strong(running, STATE_STOPPED);
    int fresh = STATE_NEW;
    m_nState.compare_exchange_strong(fresh, STATE_STOPPED);
    RequestStop();
    m_thWorker.join();
    std::lock_guard<std::mutex> lock(m_mtxHandle);
    if (m_pHandle != nullptr) {
        curl_easy_cleanup(m_pHandle);
        m_pHandle = nullptr;
    }
    m_bStop.store(true);
    ClosePartFile();
    return true;
}

void CDownloadFile::QueryProgress(double& percent, double& speed, uint32_t& held) {
    const uint32_t total = m_nTotalSize.load();
    if (m_nState.load() == STATE_DONE) {
        percent = total > 0 ? static_cast<double>(m_nRangeLength) / total * 100.0 : m_dLastPercent;
        m_dLastPercent = percent;
        speed = 0.0;
        held = m_nRangeLength;
        return;
    }
    const uint32_t nowHeld = m_nBytesHeld.load();
    if (nowHeld != 0 && m_nRangeLength != 0 && total != 0) {
        percent = (static_cast<double>(nowHeld) * 100.0 / m_nRangeLength) *
                  (static_cast<double>(m_nRangeLength) / total);
        m_dLastPercent = percent;
        speed = m_dSpeed.load();
        held = nowHeld;
        return;
    }
    percent = m_dLastPercent;
}

void CDownloadFile::WorkerLoop() {
    while (!m_bStop.load()) {
        while (m_nFailedAttempts < kMaxFailedAttempts && !m_bStop.load()) {
            if (m_nState.load() == STATE_RUNNING) Attempt();
            Pause();
        }
        m_nFailedAttempts = 0;
        Pause();
    }
    m_bWorkerLive.store(false);
}

void CDownloadFile::Pause() {
    std::unique_lock<std::mutex> lock(m_mtxPause);
    m_cvPause.wait_for(lock, kPause, [this] { return m_bStop.load(); });
}

void CDownloadFile::RequestStop() {
    {
        std::lock_guard<std::mutex> lock(m_mtxPause);
        m_bStop.store(true);
    }
    m_cvPause.notify_all();
}

void CDownloadFile::Attempt() {
    int result = CURLE_FAILED_INIT;
    if (m_pHandle == nullptr) {
        m_pHandle = curl_easy_init();
        if (!Prepare()) return;  // the part file already held the whole range
    }
    if (m_nTotalSize.load() >= 1) result = Transfer();
    if (m_nState.load() != STATE_STOPPED) LogAttempt(result);
    // A clean end that brought no byte fails the attempt: an answer that never reaches the range's
    // end would otherwise be fetched again without end.
    const uint32_t held = m_nBytesHeld.load();
    if (result == CURLE_OK && held < m_nRangeLength && held == m_nHeldAtStart) result = CURLE_PARTIAL_FILE;

    Checkpoint();

    if (m_eResponse == EResponse::Changed && m_nState.load() != STATE_STOPPED) {
        // Another attempt would meet the same new version: the download must start over.
        m_nFailedAttempts = kMaxFailedAttempts;
        const FailureReason failure = Failure(result);
        platform::LogEvent("range", "gave up: " + DescribeFailure(failure));
        if (m_fnFailed) m_fnFailed(failure);
        m_bStop.store(true);
    } else if (result != CURLE_OK) {
        // The write function ends the transfer itself at the range's last byte.
        if (m_nBytesHeld.load() >= m_nRangeLength) {
            MarkDone();
        } else if (m_nState.load() == STATE_STOPPED) {
            // Ended by Stop: not a failure of the transfer, so no failed callback from it.
        } else {
            ++m_nFailedAttempts;
            if (m_pHandle != nullptr && m_nFailedAttempts >= kMaxFailedAttempts) {
                const FailureReason failure = Failure(result);
                platform::LogEvent("range", "gave up: " + DescribeFailure(failure));
                if (m_fnFailed) m_fnFailed(failure);
                m_bStop.store(true);
            }
        }
    } else {
        ClosePartFile();
        // A clean end short of the range's end is fetched again by the next pass, from what is held.
        if (m_nBytesHeld.load() >= m_nRangeLength) MarkDone();
    }
    if (m_pHandle != nullptr) curl_easy_cleanup(m_pHandle);
    m_pHandle = nullptr;
}

bool CDownloadFile::Prepare() {
    if (m_nTotalSize.load() == 0) {
        m_nTotalSize.store(ProbeAddress(m_strUrl, m_settings).nSize);
        m_strValidator = GetProbedValidator(m_strUrl);
    }
    ClosePartFile();
    ProvePart();
    m_nHeldAtStart = PartFileSize();
    {
        std::lock_guard<std::mutex> lock(m_mtxFile);
        if (m_partFile.pFile == nullptr) {
            errno = 0;
            // Checked to lie in its folder once open: no link or junction on the way.
            const int fd = platform::OpenFileIn(m_strPartPath, platform::FolderOfPath(m_strPartPath),
                                                platform::FileMode::Append);
            m_partFile.pFile = fd >= 0 ? ::fdopen(fd, "ab+") : nullptr;
            if (fd >= 0 && m_partFile.pFile == nullptr) ::close(fd);
            m_nOpenErrno = m_partFile.pFile == nullptr ? (errno != 0 ? errno : EACCES) : 0;
        }
    }
    m_dSpeed.store(0.0);
    m_nBytesHeld.store(m_nHeldAtStart);
    if (m_nHeldAtStart < m_nRangeLength) return true;

    m_bStop.store(true);
    m_nState.store(STATE_DONE);
    m_nBytesHeld.store(PartFileSize());
    if (m_pHandle != nullptr) curl_easy_cleanup(m_pHandle);
    m_pHandle = nullptr;
    ClosePartFile();
    if (m_fnFinished) m_fnFinished(m_strTargetPath);
    return false;
}

int CDownloadFile::Transfer() {
    // A write that failed half-way may have left bytes the digest never saw.
    if (PartFileSize() != m_digest.Bytes()) TrimPart(m_digest.Bytes());
    m_nHeldAtStart = PartFileSize();
    m_nBytesHeld.store(m_nHeldAtStart);
    if (m_pHandle == nullptr) return CURLE_FAILED_INIT;
    m_nRequestFirst = FirstByteOfRange() + m_nHeldAtStart;
    if (!ApplyTransferSettings(m_nRequestFirst, FirstByteOfRange() + m_nRangeLength - 1))
        return CURLE_FAILED_INIT;
    m_eResponse = EResponse::Unchecked;
    m_nSkipBytes = 0;
    m_nLastStatus = 0;
    m_nWriteErrno = 0;
    m_nProxyCode = 0;
    CURLcode result = curl_easy_perform(m_pHandle);
    curl_easy_getinfo(m_pHandle, CURLINFO_HTTP_CONNECTCODE, &m_nProxyCode);
    // A response without a body never reached the write function: judge it now.
    if (result == CURLE_OK && m_eResponse == EResponse::Unchecked) m_eResponse = JudgeResponse();
    if (m_eResponse == EResponse::RejectedStatus) result = CURLE_HTTP_RETURNED_ERROR;
    if (m_eResponse == EResponse::RejectedRange || m_eResponse == EResponse::Changed)
        result = CURLE_RANGE_ERROR;
    return result;
}

bool CDownloadFile::ApplyTransferSettings(uint64_t firstByte, uint64_t lastByte) {
    char range[64];
    std::snprintf(range, sizeof(range), "%lld-%lld", static_cast<long long>(firstByte),
                  static_cast<long long>(lastByte));
    m_progress.pHandle = m_pHandle;
    CURL* h = m_pHandle;
    curl_easy_setopt(h, CURLOPT_URL, m_strUrl.c_str());
    curl_easy_setopt(h, CURLOPT_RANGE, range);
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, kAttemptTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_DNS_CACHE_TIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_HEADER, 0L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CDownloadFile::WriteFunction);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &m_partFile);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CDownloadFile::ProgressFunction);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &m_progress);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Ties every range, and every resumption, to the version the plan was made for: a server
    // whose file has changed answers with the whole new file (200) instead of the part.
    curl_slist_free_all(m_pRequestHeaders);
    m_pRequestHeaders = nullptr;
    if (!m_strValidator.empty()) {
        m_pRequestHeaders = curl_slist_append(nullptr, ("If-Range: " + m_strValidator).c_str());
        if (m_pRequestHeaders == nullptr) return false;
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, m_pRequestHeaders);
    return download::ApplyTransferPolicy(h, download::kFileRedirects, m_settings);
}

CDownloadFile::EResponse CDownloadFile::JudgeResponse() {
    long status = 0;
    curl_easy_getinfo(m_pHandle, CURLINFO_RESPONSE_CODE, &status);
    m_nLastStatus = status;
    const uint64_t total = m_nTotalSize.load();
    if (status == 206) {
        // Only a part of the planned file that begins at the byte asked for may be stored; a part
        // of a file of another size is a part of another version.
        unsigned long long start = 0;
        const std::string range = LastHeader(m_pHandle, "Content-Range");
        const size_t slash = range.find('/');
        if (slash == std::string::npos || std::sscanf(range.c_str(), "bytes %llu-", &start) != 1)
            return EResponse::RejectedRange;
        const std::string announced = range.substr(slash + 1);
        if (announced == "*") return EResponse::RejectedRange;
        if (!MatchesTotal(announced, total, "")) return EResponse::Changed;
        return start == m_nRequestFirst ? EResponse::Accepted : EResponse::RejectedRange;
    }
    if (status == 200) {
        // Every request carries If-Range, so the whole file in place of a part is a new version,
        // unless its size (when told) and validator are the planned ones: then the server ignores
        // ranges, which serves only the range that begins at the first byte. A resumed request
        // passes over what the part already holds.
        const std::string length = LastHeader(m_pHandle, "Content-Length");
        if (!length.empty() && !MatchesTotal(length, total, "")) return EResponse::Changed;
        if (!m_strValidator.empty() && AnswerValidator() != m_strValidator) return EResponse::Changed;
        if (FirstByteOfRange() != 0) return EResponse::RejectedRange;
        m_nSkipBytes = m_nRequestFirst;
        return EResponse::Accepted;
    }
    return status >= 400 ? EResponse::RejectedStatus : EResponse::RejectedRange;
}

std::string CDownloadFile::AnswerValidator() const {
    return ChooseValidator(LastHeader(m_pHandle, "ETag"), LastHeader(m_pHandle, "Last-Modified"));
}

void CDownloadFile::MarkDone() {
    m_nState.store(STATE_DONE);
    m_bStop.store(true);
    ClosePartFile();
    if (m_fnFinished) m_fnFinished(m_strTargetPath);
}

FailureReason CDownloadFile::Failure(int result) const {
    FailureReason failure;
    failure.file = platform::WideToUtf8(platform::FileNameOfPath(m_strTargetPath));
    if (m_eResponse == EResponse::Changed) {
        failure.kind = FailureClass::FileChanged;
    } else if (m_nProxyCode == 407) {
        failure.kind = FailureClass::ProxyAuthRequired;
    } else if (m_nWriteErrno != 0) {
        failure.kind =
            platform::IsNoSpaceError(m_nWriteErrno) ? FailureClass::NoDiskSpace : FailureClass::CannotWrite;
        failure.code = m_nWriteErrno;
    } else if (result == CURLE_HTTP_RETURNED_ERROR && m_nLastStatus >= 400) {
        failure.kind = FailureClass::FileStatus;
        failure.code = m_nLastStatus;
    } else {
        failure.kind = FailureClass::Interrupted;
        failure.attempts = m_nFailedAttempts;
    }
    return failure;
}

void CDownloadFile::LogAttempt(int result) const {
    const uint64_t first = m_nRequestFirst;
    const uint64_t last = FirstByteOfRange() + m_nRangeLength - 1;
    const uint32_t held = m_nBytesHeld.load();
    // A range that holds all its bytes ends its transfer on purpose by refusing what the server
    // sends past it, which libcurl calls a write failure: the log says what it is.
    const bool whole = m_nRangeLength > 0 && held >= m_nRangeLength && m_nWriteErrno == 0;
    platform::LogEventF(
        "range", "%s bytes=%llu-%llu status=%ld got=%u held=%u/%u result=%s%s%s",
        platform::WideToUtf8(platform::FileNameOfPath(m_strTargetPath)).c_str(),
        static_cast<unsigned long long>(first), static_cast<unsigned long long>(last), m_nLastStatus,
        held >= m_nHeldAtStart ? held - m_nHeldAtStart : 0, held, m_nRangeLength,
        whole                               ? "complete"
        : m_eResponse == EResponse::Changed ? "another version of the file"
                                            : curl_easy_strerror(static_cast<CURLcode>(result)),
        m_nWriteErrno != 0 ? " write-error=" : "", m_nWriteErrno != 0 ? std::strerror(m_nWriteErrno) : "");
}

void CDownloadFile::ClosePartFile() {
    std::lock_guard<std::mutex> lock(m_mtxFile);
    if (m_partFile.pFile != nullptr) std::fclose(m_partFile.pFile);
    m_partFile.pFile = nullptr;
}

void CDownloadFile::ProvePart() {
    const uint32_t onDisk = PartFileSize();
    if (onDisk == m_digest.Bytes()) return;  // every byte of it went through this object's digest
    const std::string name = platform::WideToUtf8(platform::FileNameOfPath(m_strTargetPath));
    if (!m_pLedger) {
        // No plan to prove it against: the part is taken as it stands.
        m_digest.HashFilePrefix(m_strPartPath, onDisk);
        return;
    }
    const PartProof proof = m_pLedger->Proof(m_nRangeIndex);
    const bool proven = proof.nLength > 0 && proof.nLength <= onDisk &&
                        m_digest.HashFilePrefix(m_strPartPath, proof.nLength) && m_digest.Proof() == proof;
    if (!proven) {
        m_digest.Reset();
        platform::LogEventF(
            "resume",
            "range %u of %s starts over: its part does not match its checkpoint (%u of %u bytes proven)",
            m_nRangeIndex, name.c_str(), proof.nLength, onDisk);
    } else {
        platform::LogEventF("resume",
                            "range %u of %s: %u bytes proven by their digest, resumes from byte %llu%s",
                            m_nRangeIndex, name.c_str(), proof.nLength,
                            static_cast<unsigned long long>(FirstByteOfRange() + proof.nLength),
                            onDisk > proof.nLength ? " (the unproven rest is cut off)" : "");
    }
    TrimPart(m_digest.Bytes());
    m_pLedger->Checkpoint(m_nRangeIndex, m_digest.Proof());
}

void CDownloadFile::TrimPart(uint64_t length) {
    ClosePartFile();
    std::error_code ec;
    std::filesystem::resize_file(platform::ToPath(m_strPartPath), length, ec);
    if (ec && length == 0) std::filesystem::remove(platform::ToPath(m_strPartPath), ec);
    std::lock_guard<std::mutex> lock(m_mtxFile);
    errno = 0;
    m_partFile.pFile = platform::OpenFileStream(platform::ToPath(m_strPartPath), platform::FileMode::Append);
    m_nOpenErrno = m_partFile.pFile == nullptr ? (errno != 0 ? errno : EACCES) : 0;
}

void CDownloadFile::Checkpoint() {
    if (!m_pLedger) return;
    m_nCheckpointBytes = m_digest.Bytes();
    m_tCheckpoint = std::chrono::steady_clock::now();
    m_pLedger->Checkpoint(m_nRangeIndex, m_digest.Proof());
}

uint32_t CDownloadFile::PartFileSize() const {
    uintmax_t size = 0;
    if (!platform::RegularFileSize(platform::ToPath(m_strPartPath), size)) return 0;
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

uint64_t CDownloadFile::FirstByteOfRange() const {
    return static_cast<uint64_t>(m_nRangeIndex) * m_nNominalSize;
}

size_t CDownloadFile::OnWrite(const char* data, size_t count) {
    std::lock_guard<std::mutex> lock(m_mtxFile);
    const uint32_t held = m_nBytesHeld.load();
    if (m_bStop.load() || held >= m_nRangeLength) {
        if (m_partFile.pFile != nullptr) std::fclose(m_partFile.pFile);
        m_partFile.pFile = nullptr;
        return 0;
    }
    // An error page, or a part that starts elsewhere, must never reach the part file.
    if (m_eResponse == EResponse::Unchecked) m_eResponse = JudgeResponse();
    if (m_eResponse != EResponse::Accepted) return 0;
    const size_t skipped = static_cast<size_t>(std::min<uint64_t>(count, m_nSkipBytes));
    m_nSkipBytes -= skipped;
    if (skipped == count) return count;
    data += skipped;

    const size_t wanted = std::min<size_t>(count - skipped, m_nRangeLength - held);
    size_t written = 0;
    if (m_partFile.pFile != nullptr) {
        errno = 0;
        written = std::fwrite(data, 1, wanted, m_partFile.pFile);
        // Flushed at once: the part file's size is the resume point of the next attempt.
        if (std::fflush(m_partFile.pFile) != 0) written = 0;
        m_digest.Update(data, written);
        if (written != wanted) m_nWriteErrno = errno != 0 ? errno : EIO;
    } else {
        m_nWriteErrno = m_nOpenErrno != 0 ? m_nOpenErrno : EBADF;
    }
    // Only bytes that reached the file count, so a failed block can never complete the range.
    m_nBytesHeld.store(held + static_cast<uint32_t>(written));
    if (m_pSpeedMeter) m_pSpeedMeter->Add(written);
    if (written != wanted) return 0;  // end the attempt now; it counts as failed
    m_nFailedAttempts = 0;
    if (m_digest.Bytes() - m_nCheckpointBytes >= kCheckpointBytes &&
        std::chrono::steady_clock::now() - m_tCheckpoint >= kCheckpointInterval)
        Checkpoint();
    return held + written == m_nRangeLength ? 0 : count;
}

int CDownloadFile::OnProgress(int64_t totalToDownload, int64_t downloadedNow) {
    // Lets Stop end a transfer that receives nothing, instead of waiting for its time limit.
    if (m_bStop.load()) return 1;
    curl_off_t speedNow = 0;
    curl_easy_getinfo(m_pHandle, CURLINFO_SPEED_DOWNLOAD_T, &speedNow);
    if (downloadedNow <= 0) return 0;
    m_dSpeed.store(static_cast<double>(speedNow));
    const double total = m_nTotalSize.load();
    if (!m_fnProgress || total <= 0) return 0;
    _tagDownloadInfo info;
    info.strUrl = m_strUrl;
    info.dPercent =
        std::trunc(100.0 * (total - static_cast<double>(totalToDownload - downloadedNow)) / total);
    info.nIndex = static_cast<int>(m_nRangeIndex);
    m_fnProgress(info);
    return 0;
}

size_t CDownloadFile::WriteFunction(char* data, size_t size, size_t count, void* userdata) {
    auto* part = static_cast<PartFile*>(userdata);
    return part->pOwner->OnWrite(data, size * count);
}

int CDownloadFile::ProgressFunction(void* userdata, int64_t dltotal, int64_t dlnow, int64_t, int64_t) {
    auto* context = static_cast<ProgressContext*>(userdata);
    return context->pOwner->OnProgress(dltotal, dlnow);
}
