/*
 * Builds the range plan for one remote file. It sizes the ranges, fills a PartsRecord with the
 * file's address, size, server time and validator, and passes it to TakeOverParts, which may add
 * proofs or reset the parts. Every resulting range gets a CDownloadFile sharing one CPartsLedger.
 */
#include "download/PlanRanges.h"

#include "download/DownloadTotals.h"
#include "download/PartsLedger.h"
#include "download/PartsResume.h"
#include "download/UpdateCheck.h"
#include "platform/Paths.h"
#include "platform/TextConv.h"
#include "state/InstallPublic.h"

namespace {

constexpr uint32_t kSingleRangeLimit = 104857600;  // 100 MiB

}  // namespace

std::vector<std::shared_ptr<CDownloadFile>> PlanRanges(const std::string& url, const std::wstring& targetPath,
                                                       uint32_t size, bool rangesServed,
                                                       const download::TransferSettings& settings) {
    DownloadTotals::AddFile(size);
    std::vector<std::shared_ptr<CDownloadFile>> ranges;
    // A zero-byte file still counts in DownloadTotals but gets no ranges.
    if (size == 0) return ranges;

    uint32_t nominal = size;
    if (rangesServed && size > kSingleRangeLimit) {
        const int processors = std::max(1, CInstallPublic::Instance()->GetProcessorCount());
        // With 250,000,000 bytes and 3 processors, nominal is 83,333,333.
        nominal = static_cast<uint32_t>(static_cast<double>(size) / processors);
    }
    // That example gives 3 full ranges plus a remainder, so 4 ranges; the last one is 250,000,000
    // − 249,999,999 = 1 byte.
    const uint32_t count = size / nominal + (size % nominal != 0 ? 1 : 0);
    PartsRecord plan;
    plan.strUrl = url;
    plan.nSize = size;
    plan.nServerTime =
        CInstallPublic::Instance()->GetServerTime(platform::Utf8ToWide(platform::FileNameOfUrl(url)));
    plan.strValidator = GetProbedValidator(url);
    plan.nNominal = nominal;
    for (uint32_t i = 0; i < count; ++i) {
        // The first byte is computed in 64 bits, so first + nominal cannot wrap before it is
        // compared with size.
        const uint64_t first = static_cast<uint64_t>(i) * nominal;
        const uint32_t length = first + nominal < size ? nominal : static_cast<uint32_t>(size - first);
        plan.vecRanges.push_back({static_cast<uint32_t>(first), length});
    }
    // Resuming depends on the plan this call builds, and the plan's proofs may be changed or
    // cleared by TakeOverParts.
    const bool resume = TakeOverParts(targetPath, plan);
    const bool kept = plan.nServerTime > 0;  // TakeOverParts writes no record without it
    const auto ledger = std::make_shared<CPartsLedger>(targetPath, plan, kept);
    for (const PartSpan& span : plan.vecRanges) {
        auto range = std::make_shared<CDownloadFile>(url, targetPath, settings);
        range->SetRange(span.nFirst, span.nLength, nominal, resume);
        range->SetPlan(ledger);
        ranges.push_back(std::move(range));
    }
    return ranges;
}
