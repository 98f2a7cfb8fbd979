/*
 * Answers two questions from the update check's address map: which address carries a given setup
 * program, and whether an earlier download on disk matches the size and time the server reported.
 */
#include "download/DownloadReuse.h"

#include <chrono>
#include <filesystem>

#include "platform/FilePath.h"
#include "platform/FileTime.h"

bool FindNeededUrl(const UrlSizeMap& map, const std::string& text, std::string& url, uint32_t& size) {
    // This is a plain substring test, so a short `text` can match several addresses, and the first
    // one in iteration order wins.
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
    const std::filesystem::path file = platform::ToPath(path);
    // The error_code overloads turn every filesystem failure into a plain false instead of an
    // exception.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    const auto onDisk = std::filesystem::file_size(file, ec);
    if (ec || onDisk != size) return false;
    int64_t written = 0;
    return platform::GetFileTime(file, written) && written == serverTime;
}
