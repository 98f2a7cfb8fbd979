/*
 * Keeps a process-wide, mutex-guarded map from path to decoded picture, plus a set of paths known
 * to have no double-size file. Get decodes and stores on a miss. GetForScale tries the @2x path
 * first at scales of 1.5 and above, and falls back to the plain path.
 */
#include "toolkit/ImageCache.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "toolkit/PngFile.h"

namespace {

struct CCache {
    std::mutex mtx;
    std::unordered_map<std::string, std::unique_ptr<CGdiBitmap>> map;
    std::unordered_set<std::string> setNoDoubleSize;  // pictures without a double-size file
};

CCache& Cache() {
    static CCache* cache = new CCache();  // lives to the end of the process
    return *cache;
}

}  // namespace

CGdiBitmap* CImageCache::Get(const std::string& strPath) {
    CCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mtx);
    auto found = cache.map.find(strPath);
    if (found != cache.map.end()) return found->second.get();
    // Decoded while the lock is held, so two threads asking for the same new path decode it only
    // once; a failed load stores nothing and is tried again next time.
    std::unique_ptr<CGdiBitmap> picture = toolkit::LoadPng(strPath);
    if (!picture) return nullptr;
    return cache.map.emplace(strPath, std::move(picture)).first->second.get();
}

std::string CImageCache::DoubleSizePath(const std::string& strPath) {
    const std::size_t slash = strPath.find_last_of('/');
    const std::size_t dot = strPath.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return strPath + "@2x";
    return strPath.substr(0, dot) + "@2x" + strPath.substr(dot);
}

CGdiBitmap* CImageCache::GetForScale(const std::string& strPath, double dScale, int& nDensity) {
    nDensity = 1;
    if (dScale >= 1.5) {
        bool known = false;
        {
            CCache& cache = Cache();
            std::lock_guard<std::mutex> lock(cache.mtx);
            // The lock is released before Get is called, because Get takes the same mutex.
            known = cache.setNoDoubleSize.count(strPath) != 0;
        }
        if (!known) {
            if (CGdiBitmap* picture = Get(DoubleSizePath(strPath))) {
                nDensity = 2;
                return picture;
            }
            CCache& cache = Cache();
            std::lock_guard<std::mutex> lock(cache.mtx);
            // Recorded only after the @2x load fails, so later calls go straight to the plain
            // picture until Clear.
            cache.setNoDoubleSize.insert(strPath);
        }
    }
    return Get(strPath);
}

void CImageCache::Clear() {
    CCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mtx);
    cache.map.clear();
    cache.setNoDoubleSize.clear();
}
