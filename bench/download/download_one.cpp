// Downloads one URL to one path through the installer's own path: the size probe, PlanRanges (one
// range when the probe found that the server does not serve ranges), one CDownloadFile per range,
// and CPartMerger. So any harness can time it beside curl, and the download tests can check what
// the path stores.
//
//   download_one URL OUTPUT CA_FILE [CONNECTIONS]
//   download_one --check URL CA_FILE
//
// CONNECTIONS stands in for the machine's processor count (default: the real one). Prints the
// size, seconds and MB/s on success; exit code 0 on success, 1 on failure. A file that changes on
// the server during the download starts over once from a new probe, as the message manager does;
// a second change fails. --check runs the update check alone and prints its failure class (tests
// measure its memory). The arguments are
// taken as UTF-8; Windows hands them over wide (the ANSI code page cannot hold every path).
#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/PartMerger.h"
#include "download/PartsResume.h"
#include "download/PlanRanges.h"
#include "download/UpdateCheck.h"
#include "platform/Services.h"
#include "platform/Utf8Main.h"
#include "state/InstallPublic.h"

namespace {

struct Progress {
    std::mutex mtx;
    std::condition_variable cv;
    size_t finished = 0;
    int failedCode = 0;
    bool merged = false;
    bool targetReached = false;
};

// One probe, plan and transfer; the failure class of the range that gave up, or 0.
int Fetch(const std::string& url, const std::wstring& output, uint32_t& size, size_t& rangeCount,
          bool& joined);

int CheckOnly(int argc, char** argv) {
    if (argc < 4) return 2;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CInstallPublic::Instance()->SetCaBundle(platform::Utf8ToWide(argv[3]));
    FailureReason failure;
    const UrlSizeMap map = RunUpdateCheck(argv[2], &failure);
    std::printf("check: %zu addresses, %s\n", map.size(), FailureClassName(failure.kind));
    CInstallPublic::Release();
    curl_global_cleanup();
    return map.empty() ? 1 : 0;
}

int DownloadOne(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--check") return CheckOnly(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s URL OUTPUT CA_FILE [CONNECTIONS]\n", argv[0]);
        return 2;
    }
    const std::string url = argv[1];
    const std::wstring output = platform::Utf8ToWide(argv[2]);
    if (argc > 4) {
        const auto connections = static_cast<uint32_t>(std::max(1, std::atoi(argv[4])));
        platform::SetSystemInformation(std::make_shared<platform::CFixedSystemInfo>(
            platform::SystemInfo{platform::kProcessorArchitectureAmd64, connections}));
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CInstallPublic::Instance()->SetCaBundle(platform::Utf8ToWide(argv[3]));

    const auto start = std::chrono::steady_clock::now();
    uint32_t size = 0;
    size_t rangeCount = 0;
    bool joined = false;
    int failed = Fetch(url, output, size, rangeCount, joined);
    if (failed == static_cast<int>(FailureClass::FileChanged)) {
        std::fprintf(stderr, "download_one: %s changed on the server; starting over\n", url.c_str());
        DiscardParts(output, static_cast<uint32_t>(rangeCount));
        failed = Fetch(url, output, size, rangeCount, joined);
        // Twice in a row: the parts belong to no version that still exists.
        if (failed == static_cast<int>(FailureClass::FileChanged))
            DiscardParts(output, static_cast<uint32_t>(rangeCount));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (size == 0) return 1;
    if (failed != 0) {
        std::fprintf(stderr, "download_one: a range failed (failure class %d)\n", failed);
        return 1;
    }
    if (!joined) {
        std::fprintf(stderr, "download_one: the parts could not be joined\n");
        return 1;
    }
    std::printf("%u bytes in %zu ranges, %.3f s, %.1f MB/s\n", size, rangeCount, seconds,
                size / seconds / 1e6);
    CInstallPublic::Release();
    curl_global_cleanup();
    return 0;
}

int Fetch(const std::string& url, const std::wstring& output, uint32_t& size, size_t& rangeCount,
          bool& joined) {
    const RemoteFileFacts facts = ProbeAddress(url);
    size = facts.nSize;
    if (size == 0) {
        std::fprintf(stderr, "download_one: no size for %s\n", url.c_str());
        return 0;
    }
    // As the message manager does it: the last range to finish starts the merge from its own
    // worker; the ranges are collected (Stop) only afterwards.
    Progress progress;
    const auto ranges = PlanRanges(url, output, size, facts.bRangesServed);
    rangeCount = ranges.size();
    MergeRequest request;
    for (const auto& range : ranges) request.emplace(range->GetTargetPath(), range->GetPartPath());
    auto onMerged = [&](const MergeResult& result) {
        std::lock_guard<std::mutex> lock(progress.mtx);
        progress.merged = true;
        progress.targetReached = result.count(output) == 1;
        progress.cv.notify_all();
    };
    for (const auto& range : ranges) {
        range->SetCallbacks([](const _tagDownloadInfo&) {},
                            [&](const std::wstring&) {
                                std::lock_guard<std::mutex> lock(progress.mtx);
                                if (++progress.finished == ranges.size())
                                    CPartMerger::Instance()->Merge(request, onMerged);
                            },
                            [&](const FailureReason& failure) {
                                std::lock_guard<std::mutex> lock(progress.mtx);
                                if (progress.failedCode == 0)
                                    progress.failedCode =
                                        failure.Failed() ? static_cast<int>(failure.kind) : -1;
                                progress.cv.notify_all();
                            });
    }
    for (const auto& range : ranges) range->Start();
    {
        std::unique_lock<std::mutex> lock(progress.mtx);
        progress.cv.wait(lock, [&] { return progress.merged || progress.failedCode != 0; });
    }
    for (const auto& range : ranges) range->Stop();
    if (progress.failedCode != 0) return progress.failedCode;
    CPartMerger::Release();
    joined = progress.targetReached;
    return 0;
}

}  // namespace

int Utf8Main(int argc, char** argv) {
    return DownloadOne(argc, argv);
}
