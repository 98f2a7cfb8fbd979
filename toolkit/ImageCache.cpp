#include "toolkit/ImageCache.h"

#include <mutex>
#include <unordered_map>

namespace {

struct CCache {
    std::mutex mtx;
    std::unordered_map<std::string, cairo_surface_t*> map;
};

CCache& Cache() {
    static CCache* cache = new CCache();  // lives to the end of the process
    return *cache;
}

}  // namespace

cairo_surface_t* CImageCache::Get(const std::string& strPath) {
    CCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mtx);
    auto found = cache.map.find(strPath);
    if (found != cache.map.end()) return found->second;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(strPath.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cache.map.emplace(strPath, surface);
    return surface;
}

void CImageCache::Clear() {
    CCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mtx);
    for (auto& entry : cache.map) cairo_surface_destroy(entry.second);
    cache.map.clear();
}
