#pragma once
// Cuts a remote file into byte ranges, one CDownloadFile each.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "download/DownloadFile.h"

// Counts the file in DownloadTotals, then plans: one range of the whole file up to 100 MiB, or
// whatever the size when the server does not serve ranges (`rangesServed` false: one connection
// fetches the file from byte 0); above that, ranges of size / processors (the machine's logical
// processors), the remainder as one more range. Each range's part file is deleted (a new plan
// starts empty). Returns the ranges in ascending order, not started; none for a size of 0. Any
// thread.
std::vector<std::shared_ptr<CDownloadFile>> PlanRanges(const std::string& url, const std::wstring& targetPath,
                                                       uint32_t size, bool rangesServed);
