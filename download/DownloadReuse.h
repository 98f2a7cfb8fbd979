#pragma once
// How the update check's result is used: which address serves a needed setup program, and
// whether a file already in the Downloads folder can be installed without a transfer.
#include <cstdint>
#include <string>

#include "download/UpdateCheck.h"

// The first address in the map's order that contains `text` (plain, case-sensitive). False when
// none does; `url` and `size` are then left untouched.
bool FindNeededUrl(const UrlSizeMap& map, const std::string& text, std::string& url, uint32_t& size);

// True for a regular file of exactly `size` bytes whose last-write time is `serverTime` (seconds
// since 1970): a complete earlier download, which is reused.
bool IsCompleteDownload(const std::wstring& path, uint32_t size, int64_t serverTime);
