// Downloads one URL to one path through the installer's own path: the size probe, PlanRanges (one
// range when the probe found that the server does not serve ranges), one CDownloadFile per range,
// and CPartMerger. So any harness can time it beside curl, and the download tests can check what
// the path stores.
//
//   download_one URL OUTPUT CA_FILE [CONNECTIONS]
//
// CONNECTIONS stands in for the machine's processor count (default: the real one). Prints the
// size, seconds and MB/s on success; exit code 0 on success, 1 on failure. The arguments are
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

int DownloadOne(int argc, char** argv) {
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
    const uint32_t size = ProbeRemoteFile(url);
    if (size == 0) {
        std::fprintf(stderr, "download_one: no size for %s\n", url.c_str());
        return 1;
    }
    // As the message manager does it: the last range to finish starts the merge from its own
    // worker; the ranges are collected (Stop) only afterwards.
    Progress progress;
    const auto ranges = PlanRanges(url, output, size, CInstallPublic::Instance()->AreRangesServed(url));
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
                                progress.failedCode = failure.Failed() ? static_cast<int>(failure.kind) : -1;
                                progress.cv.notify_all();
                            });
    }
    for (const auto& range : ranges) range->Start();
    {
        std::unique_lock<std::mutex> lock(progress.mtx);
        progress.cv.wait(lock, [&] { return progress.merged || progress.failedCode != 0; });
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const auto& range : ranges) range->Stop();
    if (progress.failedCode != 0) {
        std::fprintf(stderr, "download_one: a range failed (failure class %d)\n", progress.failedCode);
        return 1;
    }
    CPartMerger::Release();
    if (!progress.targetReached) {
        std::fprintf(stderr, "download_one: the parts could not be joined\n");
        return 1;
    }
    std::printf("%u bytes in %zu ranges, %.3f s, %.1f MB/s\n", size, ranges.size(), seconds,
                size / seconds / 1e6);
    CInstallPublic::Release();
    curl_global_cleanup();
    return 0;
}

}  // namespace

int Utf8Main(int argc, char** argv) {
    return DownloadOne(argc, argv);
}
