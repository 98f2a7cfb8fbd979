#include "toolkit/ImageCache.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "toolkit/PngFile.h"

namespace {

struct CCache {
    std::mutex mtx;
    std::unordered_map<std::string, std::unique_ptr<CGdiBitmap>> map;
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
    std::unique_ptr<CGdiBitmap> picture = toolkit::LoadPng(strPath);
    if (!picture) return nullptr;
    return cache.map.emplace(strPath, std::move(picture)).first->second.get();
}

void CImageCache::Clear() {
    CCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mtx);
    cache.map.clear();
}
