#include "download/DownloadReuse.h"

#include <boost/filesystem/operations.hpp>

#include "platform/TextConv.h"

bool FindNeededUrl(const UrlSizeMap& map, const std::string& text, std::string& url, uint32_t& size) {
    for (const auto& [entryUrl, entrySize] : map) {
        if (entryUrl.find(text) != std::string::npos) {
            url = entryUrl;
            size = entrySize;
            return true;
        }
    }
    return false;
}

bool IsCompleteDownload(const std::wstring& path, uint32_t size, int64_t serverTime) {
    const boost::filesystem::path file(platform::WideToUtf8(path));
    boost::system::error_code ec;
    if (!boost::filesystem::is_regular_file(file, ec)) return false;
    const auto onDisk = boost::filesystem::file_size(file, ec);
    if (ec || onDisk != size) return false;
    const std::time_t written = boost::filesystem::last_write_time(file, ec);
    return !ec && static_cast<int64_t>(written) == serverTime;
}
