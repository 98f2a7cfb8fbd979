#include <curl/curl.h>
#include <gtest/gtest.h>

#include "download/DownloadFile.h"
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "HttpsFixture.h"
#include "SparseFile.h"
#include "download/PartMerger.h"

using testsupport::EFault;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

constexpr int kWaitSeconds = 60;

// The failure a range of "setup.exe" reports.
std::vector<FailureReason> FailedWith(FailureClass kind, long code = 0, int attempts = 0) {
    FailureReason failure;
    failure.kind = kind;
    failure.file = "setup.exe";
    failure.code = code;
    failure.attempts = attempts;
    return {failure};
}

// Collects a range's callbacks, which arrive on its worker thread.
class CRangeWatch {
public:
    void Attach(CDownloadFile& range) {
        range.SetCallbacks([this](const _tagDownloadInfo& info) { OnProgress(info); },
                           [this](const std::wstring&) { Bump(m_nFinished); },
                           [this](const FailureReason& failure) {
                               std::lock_guard<std::mutex> lock(m_mtx);
                               m_vecFailed.push_back(failure);
                               m_cv.notify_all();
                           });
    }
    bool WaitFinished() {
        return Wait([this] { return m_nFinished > 0; });
    }
    bool WaitFailed() {
        return Wait([this] { return !m_vecFailed.empty(); });
    }
    int Finished() {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_nFinished;
    }
    std::vector<FailureReason> Failed() {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vecFailed;
    }
    double LastPercent() {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_dLastPercent;
    }

private:
    void OnProgress(const _tagDownloadInfo& info) {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_dLastPercent = info.dPercent;
    }
    void Bump(int& counter) {
        std::lock_guard<std::mutex> lock(m_mtx);
        ++counter;
        m_cv.notify_all();
    }
    template <typename Pred>
    bool Wait(Pred pred) {
        std::unique_lock<std::mutex> lock(m_mtx);
        return m_cv.wait_for(lock, std::chrono::seconds(kWaitSeconds), pred);
    }

    std::mutex m_mtx;
    std::condition_variable m_cv;
    int m_nFinished = 0;
    std::vector<FailureReason> m_vecFailed;
    double m_dLastPercent = -1;
};

template <typename Pred>
bool WaitUntil(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// One range of a file with its callbacks collected; the range is set before the callbacks, as a
// plan does it.
struct CWatchedRange {
    CWatchedRange(const std::string& url, const std::wstring& target, uint32_t first, uint32_t length)
        : range(url, target) {
        range.SetRange(first, length, length);
        watch.Attach(range);
    }
    CDownloadFile range;
    CRangeWatch watch;
};

class DownloadFileTest : public HttpsFixture {
protected:
    std::string Part(const CDownloadFile& range) {
        return ReadFile(platform::WideToUtf8(range.GetPartPath()));
    }
    // The fault server, serving `content` as "setup.exe".
    testsupport::CFaultServer& ServeSetup(const std::string& content) {
        testsupport::CFaultServer& server = StartFaultServer();
        server.SetContent(content);
        return server;
    }
    // Bytes `first` to `first + length - 1` of `url`, into a part beside Downloads/<name>.
    std::unique_ptr<CWatchedRange> WatchRange(const std::string& url, const char* name, uint32_t first,
                                              uint32_t length) {
        return std::make_unique<CWatchedRange>(url, InDownloads(name), first, length);
    }
};

// Three ranges of a file from nginx, as a plan would cut it, then joined.
TEST_F(DownloadFileTest, RangesFromNginxJoinToTheFile) {
    auto& nginx = StartNginx();
    const std::string content = PatternBytes(2600);
    WriteFile(nginx.Root() / "setup.exe", content);
    const std::wstring target = InDownloads("setup.exe");

    std::vector<std::unique_ptr<CDownloadFile>> ranges;
    std::vector<std::unique_ptr<CRangeWatch>> watches;
    MergeRequest request;
    for (uint32_t i = 0; i < 3; ++i) {
        ranges.push_back(std::make_unique<CDownloadFile>(nginx.Url("setup.exe"), target));
        watches.push_back(std::make_unique<CRangeWatch>());
        ranges[i]->SetRange(i * 1024, i < 2 ? 1024 : 552, 1024);
        watches[i]->Attach(*ranges[i]);
        request.emplace(target, ranges[i]->GetPartPath());
    }
    for (auto& range : ranges) EXPECT_TRUE(range->Start());
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(watches[i]->WaitFinished());
        EXPECT_TRUE(ranges[i]->IsDone());
        EXPECT_EQ(Part(*ranges[i]), content.substr(i * 1024, i < 2 ? 1024 : 552));
        EXPECT_EQ(watches[i]->LastPercent(),
                  100.0);  // each range's own transfer reaches the file's end share
    }
    EXPECT_EQ(platform::WideToUtf8(ranges[2]->GetPartPath()), (Downloads() / "setup.exe_2").string());
    for (auto& range : ranges) EXPECT_TRUE(range->Stop());

    // nginx writes a request's line after the answer's last byte, which the range may have read
    // first: the log is read again until it holds all three, for a few seconds.
    const auto logged = [](const std::string& log, const char* asked) {
        return log.find(std::string("GET /setup.exe 206 ") + asked +
                        " \"VANTOREL-QK-3.0-DOWNLOADER-USING-RANGE4\"") != std::string::npos;
    };
    const char* const asked[] = {"\"bytes=0-1023\"", "\"bytes=1024-2047\"", "\"bytes=2048-2599\""};
    const auto allLogged = [&](const std::string& log) {
        return std::all_of(std::begin(asked), std::end(asked), [&](const char* a) { return logged(log, a); });
    };
    std::string log = nginx.AccessLogText();
    for (int i = 0; i < 50 && !allLogged(log); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        log = nginx.AccessLogText();
    }
    for (const char* range : asked) EXPECT_TRUE(logged(log, range)) << range << "\n" << log;

    CPartMerger merger;
    std::promise<MergeResult> merged;
    merger.Merge(request, [&](const MergeResult& result) { merged.set_value(result); });
    auto future = merged.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(kWaitSeconds)), std::future_status::ready);
    EXPECT_EQ(ReadFile(Downloads() / "setup.exe"), content);
}

TEST_F(DownloadFileTest, ResumeAsksOnlyForTheMissingBytes) {
    const std::string content = PatternBytes(5000);
    auto& server = ServeSetup(content);
    const auto watched = WatchRange(server.Url("setup.exe"), "setup.exe", 0, 5000);
    auto& [range, watch] = *watched;
    WriteFile(platform::WideToUtf8(range.GetPartPath()), content.substr(0, 1000));

    ASSERT_TRUE(range.Start());
    ASSERT_TRUE(watch.WaitFinished());
    range.Stop();
    EXPECT_EQ(Part(range), content);  // 1000 kept + 4000 written, nothing twice
    const auto requests = server.Requests();
    ASSERT_EQ(server.CountRequests("GET"), 1u);
    EXPECT_EQ(requests.back().strRange, "bytes=1000-4999");
    EXPECT_EQ(requests.back().strUserAgent, CDownloadFile::kUserAgent);
}

// A server without ranges answers a resumed request with the whole file: the bytes the part holds
// are passed over, the rest appended.
TEST_F(DownloadFileTest, WholeFileForAResumedRequestCompletesThePart) {
    const std::string content = PatternBytes(5000);
    auto& server = ServeSetup(content);
    server.SetGetDefault(EFault::IgnoreRange);
    const auto watched = WatchRange(server.Url("setup.exe"), "setup.exe", 0, 5000);
    auto& [range, watch] = *watched;
    WriteFile(platform::WideToUtf8(range.GetPartPath()), content.substr(0, 1000));
    ASSERT_TRUE(range.Start());
    ASSERT_TRUE(watch.WaitFinished());
    range.Stop();
    EXPECT_EQ(Part(range), content);
    EXPECT_EQ(server.Requests().back().strRange, "bytes=1000-4999");
}

// A whole-file answer that ends early, again and again: the part keeps what came, the attempts
// that bring nothing fail, and the range is never done.
TEST_F(DownloadFileTest, WholeFileThatEndsEarlyFailsTheRange) {
    const std::string content = PatternBytes(5000);
    auto& server = ServeSetup(content);
    server.SetGetDefault(EFault::ShortWholeFile);
    const auto watched = WatchRange(server.Url("setup.exe"), "setup.exe", 0, 5000);
    auto& [range, watch] = *watched;
    ASSERT_TRUE(range.Start());
    ASSERT_TRUE(watch.WaitFailed());
    EXPECT_TRUE(range.Stop());
    EXPECT_FALSE(range.IsDone());
    EXPECT_EQ(watch.Failed(), FailedWith(FailureClass::Interrupted, 0, CDownloadFile::kMaxFailedAttempts));
    EXPECT_EQ(Part(range), content.substr(0, 2500));
#ifdef _WIN32
    // Schannel reports the server's close that ends a body without length as an error, so the
    // attempt that brought half is the first of the three failed ones.
    EXPECT_EQ(server.CountRequests("GET"), 3u);
#else
    EXPECT_EQ(server.CountRequests("GET"), 4u);  // one that brought half, three that brought nothing
#endif
}

TEST_F(DownloadFileTest, MoreThanAskedStopsAtTheRangeLength) {
    const std::string content = PatternBytes(5000);
    auto& server = ServeSetup(content);
    server.SetGetDefault(EFault::SendMore);
    const auto watched = WatchRange(server.Url("setup.exe"), "setup.exe", 2000,
                                    1000);  // bytes 2000-2999; the server sends 2000-4999
    auto& [range, watch] = *watched;
    ASSERT_TRUE(range.Start());
    ASSERT_TRUE(watch.WaitFinished());
    range.Stop();
    EXPECT_EQ(Part(range), content.substr(2000, 1000));
    EXPECT_EQ(watch.Finished(), 1);
    EXPECT_TRUE(watch.Failed().empty());
}

// A range answer is stored only when it holds the bytes asked for; anything else fails the
// attempt without writing a byte, and three such attempts give one failed callback.
struct ResponseCase {
    const char* name;
    EFault fault;
    uint32_t start;       // of a 2500-byte range of a 5000-byte file
    FailureClass failed;  // None: the range completes
    long status;          // of a failure by HTTP status
};
void PrintTo(const ResponseCase& c, std::ostream* os) {
    *os << c.name;
}

class RangeResponseTest : public DownloadFileTest, public ::testing::WithParamInterface<ResponseCase> {};

TEST_P(RangeResponseTest, OnlyTheAskedBytesAreStored) {
    const std::string content = PatternBytes(5000);
    auto& server = ServeSetup(content);
    server.SetGetDefault(GetParam().fault);
    const auto watched = WatchRange(server.Url("setup.exe"), "setup.exe", GetParam().start, 2500);
    auto& [range, watch] = *watched;
    ASSERT_TRUE(range.Start());
    if (GetParam().failed == FailureClass::None) {
        ASSERT_TRUE(watch.WaitFinished());
        EXPECT_EQ(Part(range), content.substr(GetParam().start, 2500));
    } else {
        ASSERT_TRUE(watch.WaitFailed());
        EXPECT_TRUE(range.Stop());  // the worker has ended by itself
        const int attempts =
            GetParam().failed == FailureClass::Interrupted ? CDownloadFile::kMaxFailedAttempts : 0;
        EXPECT_EQ(watch.Failed(), FailedWith(GetParam().failed, GetParam().status, attempts));
        EXPECT_EQ(server.CountRequests("GET"), 3u);
        EXPECT_EQ(Part(range), "");
        EXPECT_FALSE(range.IsDone());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RangeResponseTest,
    ::testing::Values(
        ResponseCase{"WholeFileForALaterRange", EFault::IgnoreRange, 2500, FailureClass::Interrupted, 0},
        ResponseCase{"WholeFileForTheFirstRange", EFault::IgnoreRange, 0, FailureClass::None, 0},
        ResponseCase{"PartStartingElsewhere", EFault::WrongRangeStart, 2500, FailureClass::Interrupted, 0},
        ResponseCase{"NotFoundPage", EFault::NotFound, 0, FailureClass::FileStatus, 404},
        ResponseCase{"ServerErrorPage", EFault::ServerError, 2500, FailureClass::FileStatus, 500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadFileTest, ConnectionLostMidBodyResumesFromThePart) {
    const std::string content = PatternBytes(200000);
    auto& server = ServeSetup(content);
    server.PushGetFault(EFault::CloseMidBody);
    const auto watched = WatchRange(server.Url("setup.exe"), "setup.exe", 0, 200000);
    auto& [range, watch] = *watched;
    ASSERT_TRUE(range.Start());
    ASSERT_TRUE(watch.WaitFinished());
    range.Stop();
    EXPECT_EQ(Part(range), content);
    EXPECT_TRUE(watch.Failed().empty());
    const auto requests = server.Requests();
    ASSERT_EQ(server.CountRequests("GET"), 2u);
    EXPECT_EQ(requests.back().strRange, "bytes=100000-199999");
}

TEST_F(DownloadFileTest, ThreeFailedAttemptsGiveOneFailedCallback) {
    // Nothing listens: the size cannot be learned, so each attempt fails without a transfer.
    const std::string url = "https://127.0.0.1:" + std::to_string(testsupport::FindFreePort()) + "/setup.exe";
    const auto watched = WatchRange(url, "setup.exe", 0, 100);
    auto& [range, watch] = *watched;
    ASSERT_TRUE(range.Start());
    ASSERT_TRUE(watch.WaitFailed());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // room for a wrong second callback
    EXPECT_TRUE(range.Stop());
    EXPECT_EQ(watch.Failed(), FailedWith(FailureClass::Interrupted, 0, CDownloadFile::kMaxFailedAttempts));
    EXPECT_EQ(range.GetState(), CDownloadFile::STATE_STOPPED);
}

TEST_F(DownloadFileTest, UnwritablePartEndsEachAttemptAtOnce) {
    auto& server = ServeSetup(PatternBytes(5000));
    const auto watched = WatchRange(server.Url("setup.exe"), "setup.exe", 0, 5000);
    auto& [range, watch] = *watched;
    // A folder where the part file should be: it cannot be opened for writing, even by root.
    std::filesystem::create_directories(platform::WideToUtf8(range.GetPartPath()) + "/blocked");
    ASSERT_TRUE(range.Start());
    ASSERT_TRUE(watch.WaitFailed());  // within the wait, not after three 180-second time-outs
    range.Stop();
#ifdef _WIN32
    const int folderError = EACCES;  // CreateFileW refuses a folder as access denied
#else
    const int folderError = EISDIR;
#endif
    EXPECT_EQ(watch.Failed(), FailedWith(FailureClass::CannotWrite, folderError));
    EXPECT_EQ(server.CountRequests("GET"), 3u);
}

// A file-size limit on this test process makes the part refuse bytes past 3000, as a full disk
// would: only what reached the part counts, each attempt ends at once, and once the limit is gone
// the next Start fetches exactly the bytes the part lacks. Windows has no such limit on a process.
#ifndef _WIN32
TEST_F(DownloadFileTest, WriteFailureMidRangeKeepsWhatReachedThePart) {
    const std::string content = PatternBytes(5000);
    auto& server = ServeSetup(content);
    const auto watched = WatchRange(server.Url("setup.exe"), "setup.exe", 0, 5000);
    auto& [range, watch] = *watched;

    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead of ending the process
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = 3000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    ASSERT_TRUE(range.Start());
    const bool failed = watch.WaitFailed();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(range.Stop());
    EXPECT_FALSE(range.IsDone());
    EXPECT_EQ(watch.Failed(), FailedWith(FailureClass::CannotWrite, EFBIG));
    EXPECT_EQ(Part(range), content.substr(0, 3000));
    auto requests = server.Requests();
    ASSERT_EQ(server.CountRequests("GET"), 3u);
    EXPECT_EQ(requests.back().strRange, "bytes=3000-4999");

    ASSERT_TRUE(range.Start());
    ASSERT_TRUE(watch.WaitFinished());
    range.Stop();
    EXPECT_EQ(Part(range), content);
    EXPECT_EQ(server.Requests().back().strRange, "bytes=3000-4999");
}
#endif

TEST_F(DownloadFileTest, StopThenStartResumesFromThePart) {
    const std::string content = PatternBytes(100000);
    auto& server = ServeSetup(content);
    server.PushGetFault(EFault::StallMidBody);  // half, then silence
    const auto watched = WatchRange(server.Url("setup.exe"), "setup.exe", 0, 100000);
    auto& [range, watch] = *watched;
    ASSERT_TRUE(range.Start());
    ASSERT_TRUE(WaitUntil([&] { return range.GetBytesHeld() >= 50000; }));
    EXPECT_TRUE(range.Stop());  // ends the silent transfer without waiting for its time limit
    EXPECT_EQ(range.GetState(), CDownloadFile::STATE_STOPPED);
    EXPECT_EQ(Part(range), content.substr(0, 50000));

    ASSERT_TRUE(range.Start());
    ASSERT_TRUE(watch.WaitFinished());
    range.Stop();
    EXPECT_EQ(Part(range), content);
    EXPECT_EQ(server.Requests().back().strRange, "bytes=50000-99999");
    EXPECT_TRUE(watch.Failed().empty());
}

TEST_F(DownloadFileTest, StopEndsATransferThatReceivesNothing) {
    auto& server = ServeSetup(PatternBytes(1000));
    // Two failed attempts, then a third whose request is read and never answered.
    server.PushGetFault(EFault::NotFound);
    server.PushGetFault(EFault::NotFound);
    server.SetGetDefault(EFault::Stall);
    const auto watched = WatchRange(server.Url("setup.exe"), "setup.exe", 0, 1000);
    auto& [range, watch] = *watched;
    ASSERT_TRUE(range.Start());
    ASSERT_TRUE(server.WaitForRequests("GET", 3, kWaitSeconds));
    EXPECT_TRUE(range.Stop());  // within the test's time limit, not the attempt's 180 s
    EXPECT_EQ(range.GetState(), CDownloadFile::STATE_STOPPED);
    EXPECT_EQ(Part(range), "");
    EXPECT_TRUE(watch.Failed().empty()) << "an attempt ended by Stop is no failed attempt";
    EXPECT_EQ(server.CountRequests("GET"), 3u);
}

TEST_F(DownloadFileTest, DoneRangeRefusesStartAndReportsItsShare) {
    const std::string content = PatternBytes(100);
    auto& server = ServeSetup(content);
    const auto watched = WatchRange(server.Url("setup.exe"), "setup.exe", 75, 25);
    auto& [range, watch] = *watched;
    double percent = -1, speed = -1;
    uint32_t held = 7;
    range.QueryProgress(percent, speed, held);  // nothing held yet: the last percent, the rest untouched
    EXPECT_EQ(percent, 0.0);
    EXPECT_EQ(speed, -1);
    EXPECT_EQ(held, 7u);

    ASSERT_TRUE(range.Start());
    ASSERT_TRUE(watch.WaitFinished());
    EXPECT_EQ(server.Requests().back().strRange, "bytes=75-99");
    EXPECT_EQ(Part(range), content.substr(75));
    range.QueryProgress(percent, speed, held);
    EXPECT_DOUBLE_EQ(percent, 25.0);
    EXPECT_EQ(speed, 0.0);
    EXPECT_EQ(held, 25u);

    const size_t gets = server.CountRequests("GET");
    EXPECT_FALSE(range.Start());
    EXPECT_TRUE(range.Stop());
    EXPECT_TRUE(range.IsDone());  // stopping a done range keeps it done
    EXPECT_FALSE(range.Start());
    EXPECT_EQ(server.CountRequests("GET"), gets);
    EXPECT_EQ(watch.Finished(), 1);
}

TEST_F(DownloadFileTest, CompletePartIsFinishedWithoutATransfer) {
    const std::string content = PatternBytes(3000);
    auto& server = ServeSetup(content);
    const auto watched = WatchRange(server.Url("setup.exe"), "setup.exe", 0, 3000);
    auto& [range, watch] = *watched;
    WriteFile(platform::WideToUtf8(range.GetPartPath()), content);
    ASSERT_TRUE(range.Start());
    ASSERT_TRUE(watch.WaitFinished());
    range.Stop();
    EXPECT_TRUE(range.IsDone());
    EXPECT_EQ(server.CountRequests("GET"), 0u);
    EXPECT_EQ(server.CountRequests("HEAD"), 1u);  // the size is still learned, for the progress share
}

// A part past 2 GiB, beyond any 32-bit signed offset, resumes at its end: the request asks for the
// bytes after it and they land after it. The served file and the part are sparse, so the test
// writes a few megabytes.
TEST_F(DownloadFileTest, PartPast2GiBResumesAtItsEnd) {
    constexpr uint64_t kSize = (uint64_t{1} << 31) + (3u << 20);
    constexpr uint64_t kHeld = (uint64_t{1} << 31) + (1u << 20) + 7;
    auto& nginx = StartNginx();
    const std::string head = PatternBytes(4096, 5), tail = PatternBytes(kSize - kHeld, 13);
    const std::filesystem::path source = nginx.Root() / "big.exe";
    ASSERT_TRUE(sparsefile::WriteAt(source, 0, head));
    ASSERT_TRUE(sparsefile::WriteAt(source, kHeld, tail));
    ASSERT_EQ(std::filesystem::file_size(source), kSize);

    const auto watched = WatchRange(nginx.Url("big.exe"), "big.exe", 0, kSize);
    auto& [range, watch] = *watched;
    const std::filesystem::path part = platform::WideToUtf8(range.GetPartPath());
    ASSERT_TRUE(sparsefile::WriteAt(part, 0, head));
    ASSERT_TRUE(sparsefile::WriteAt(part, kHeld - 1, std::string(1, '\0')));
    ASSERT_EQ(std::filesystem::file_size(part), kHeld);

    ASSERT_TRUE(range.Start());
    ASSERT_TRUE(watch.WaitFinished());
    range.Stop();
    EXPECT_EQ(std::filesystem::file_size(part), kSize);
    EXPECT_TRUE(sparsefile::ReadAt(part, kHeld, tail.size()) == tail)
        << "the fetched bytes are not at the part's end";
    EXPECT_EQ(sparsefile::ReadAt(part, 0, head.size()), head);
    const std::string asked =
        "GET /big.exe 206 \"bytes=" + std::to_string(kHeld) + "-" + std::to_string(kSize - 1) + "\"";
    EXPECT_NE(nginx.AccessLogText().find(asked), std::string::npos) << nginx.AccessLogText();
}

}  // namespace
