/*
 * Keeps three process-wide atomics. Writers take one mutex, so each change to bytes, count and
 * weight happens as one step. Readers load each figure on its own without the lock, so they may
 * see figures from different moments.
 */
#include "download/DownloadTotals.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex g_mtxTotals;  // keeps the three figures of one AddFile together
std::atomic<uint32_t> g_nTotalBytes{0};
std::atomic<int> g_nFileCount{0};
std::atomic<float> g_fFileWeight{0.0f};

}  // namespace

void DownloadTotals::AddFile(uint32_t size) {
    std::lock_guard<std::mutex> lock(g_mtxTotals);
    g_nTotalBytes.store(g_nTotalBytes.load() + size);
    const int count = g_nFileCount.load() + 1;
    g_nFileCount.store(count);
    // Example: adding the fourth file makes the weight 1 / 4 = 0.25.
    g_fFileWeight.store(static_cast<float>(1.0 / count));
}

void DownloadTotals::RemoveFile(uint32_t size) {
    std::lock_guard<std::mutex> lock(g_mtxTotals);
    const int count = g_nFileCount.load();
    if (count == 0) return;
    g_nTotalBytes.store(g_nTotalBytes.load() - size);
    g_nFileCount.store(count - 1);
    // When the last file goes, the count reaches 0 and the weight keeps its old value, so no
    // division by zero happens.
    if (count > 1) g_fFileWeight.store(static_cast<float>(1.0 / (count - 1)));
}

void DownloadTotals::Reset() {
    std::lock_guard<std::mutex> lock(g_mtxTotals);
    g_nTotalBytes.store(0);
    g_nFileCount.store(0);
}

uint32_t DownloadTotals::TotalBytes() {
    return g_nTotalBytes.load();
}
int DownloadTotals::FileCount() {
    return g_nFileCount.load();
}
float DownloadTotals::FileWeight() {
    return g_fFileWeight.load();
}
