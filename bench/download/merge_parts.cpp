// Joins part files into a target with CPartMerger, the way the installer does after a download.
//
//   merge_parts [--buffer] TARGET PART...
//
// --buffer makes the merger use its 25 MiB read/write buffer instead of the kernel's copy.
// Prints the seconds taken; exit code 0 when the merge completed.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "download/PartMerger.h"
#include "platform/TextConv.h"

int main(int argc, char** argv) {
    int first = 1;
    bool buffer = false;
    if (argc > 1 && std::strcmp(argv[1], "--buffer") == 0) {
        buffer = true;
        ++first;
    }
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: %s [--buffer] TARGET PART...\n", argv[0]);
        return 2;
    }
    MergeRequest request;
    const std::wstring target = platform::Utf8ToWide(argv[first]);
    for (int i = first + 1; i < argc; ++i) request.emplace(target, platform::Utf8ToWide(argv[i]));

    std::mutex mtx;
    std::condition_variable cv;
    bool done = false;
    const auto start = std::chrono::steady_clock::now();
    {
        CPartMerger merger;
        merger.SetKernelCopy(!buffer);
        merger.Merge(request, [&](const MergeResult&) {
            std::lock_guard<std::mutex> lock(mtx);
            done = true;
            cv.notify_all();
        });
        std::unique_lock<std::mutex> lock(mtx);
        cv.wait(lock, [&] { return done; });
    }
    std::printf("%.3f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}
