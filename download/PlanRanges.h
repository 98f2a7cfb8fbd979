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
// processors), the remainder as one more range. When the parts record beside the target shows
// that an earlier run planned the same file the same way (TakeOverParts), the ranges resume from
// their part files as far as their checkpoints prove them; otherwise the earlier parts are deleted
// and the plan is recorded. The plan carries the size and the validator of the last probe of `url`
// (GetProbedValidator): every range asks for that version only. Returns the
// ranges in ascending order, not started; none for a size of 0. Any thread, one call per target
// at a time. Every range transfers with `settings`.
std::vector<std::shared_ptr<CDownloadFile>> PlanRanges(
    const std::string& url, const std::wstring& targetPath, uint32_t size, bool rangesServed,
    const download::TransferSettings& settings = download::InstallerTransferSettings());
