/*
 * Decides whether the part files and the record beside a target survive a new plan. TakeOverParts
 * reads the record and compares it field by field with the plan through Difference. When they
 * match and the server time is known, it copies the record's proofs into the plan and judges each
 * part file with TakeOverPart. Otherwise Clear deletes the record first and then every part named
 * by the record or the plan, and the plan is written as the new record. The file system is the
 * only state these functions share, so calls for one target must not overlap.
 */
#include "download/PartsResume.h"

#include <algorithm>
#include <filesystem>

#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "platform/TextConv.h"

namespace fs = std::filesystem;

namespace {

constexpr char kLogArea[] = "resume";

// The record's first difference from the plan, in words; nullptr when there is none.
const char* Difference(const PartsRecord& onDisk, const PartsRecord& plan) {
    // The order of the checks decides which single difference the log reports when several fields
    // differ.
    if (onDisk.strUrl != plan.strUrl) return "another address";
    if (onDisk.nSize != plan.nSize) return "the file on the server has another size";
    if (onDisk.nServerTime != plan.nServerTime) return "the file on the server has another time";
    if (onDisk.strValidator != plan.strValidator) return "the file on the server has another validator";
    if (onDisk.nNominal != plan.nNominal || onDisk.vecRanges != plan.vecRanges) return "another range plan";
    return nullptr;
}

void RemovePart(const std::wstring& target, uint32_t index) {
    std::error_code ec;
    // The error_code overload keeps a missing part, or one that cannot be removed, from throwing;
    // the result is ignored.
    fs::remove(platform::ToPath(PartFilePath(target, index)), ec);
}

// Deletes the record first: a crash in between leaves parts without a record, which the next run
// deletes as well.
void Clear(const std::wstring& target, uint32_t recordRanges, uint32_t planRanges) {
    RemovePartsRecord(target);
    // The larger count is taken so that parts of both an older, longer plan and the new one are
    // deleted.
    const uint32_t count = std::max(recordRanges, planRanges);
    for (uint32_t i = 0; i < count; ++i) RemovePart(target, i);
}

// Keeps the part of range `index` when it holds at least the bytes its last checkpoint proved;
// the range checks their digest before it resumes. Otherwise the part starts over and `proof`
// is cleared.
void TakeOverPart(const std::wstring& target, const std::string& name, uint32_t index, const PartSpan& span,
                  PartProof& proof) {
    const fs::path part = platform::ToPath(PartFilePath(target, index));
    std::error_code ec;
    // symlink_status does not follow a link, so a symlink in a part's place is not a regular file
    // and is deleted rather than read through.
    const fs::file_status status = fs::symlink_status(part, ec);
    if (!fs::exists(status)) {
        proof = PartProof();
        platform::LogEventF(kLogArea, "range %u of %s has no part: from byte %u", index, name.c_str(),
                            span.nFirst);
        return;
    }
    uintmax_t held = 0;
    const char* why = nullptr;
    if (!fs::is_regular_file(status) || !platform::RegularFileSize(part, held))
        why = "its part is not a regular file";
    else if (held > span.nLength)
        why = "its part is longer than its range";
    else if (proof.nLength == 0)
        why = "no checkpoint proves its part";
    else if (held < proof.nLength)
        why = "its part is shorter than its checkpoint";
    // For a range of 1000 bytes with a proof of 600: a part of 800 bytes is kept, one of 500
    // starts over, and one of 1200 starts over.
    if (why != nullptr) {
        RemovePart(target, index);
        proof = PartProof();
        platform::LogEventF(kLogArea, "range %u of %s starts over: %s (%ju bytes held)", index, name.c_str(),
                            why, held);
        return;
    }
    platform::LogEventF(kLogArea,
                        "range %u of %s keeps its part: %u of %ju bytes proven, checked before it resumes",
                        index, name.c_str(), proof.nLength, held);
}

}  // namespace

bool TakeOverParts(const std::wstring& target, PartsRecord& plan) {
    const std::string name = platform::WideToUtf8(platform::FileNameOfPath(target));
    const auto planRanges = static_cast<uint32_t>(plan.vecRanges.size());
    PartsRecord onDisk;
    const PartsRecordError error = ReadPartsRecord(target, onDisk);
    // Difference is only consulted for a record that parsed; a refused record has its error logged
    // instead.
    const char* difference = error == PartsRecordError::None ? Difference(onDisk, plan) : nullptr;

    // The proofs start out empty, so every path that returns false leaves the plan with no proofs.
    plan.vecProofs.assign(planRanges, PartProof());
    // Without a server time, even a matching record cannot show that the remote file is unchanged,
    // so this path clears the parts instead.
    if (error == PartsRecordError::None && difference == nullptr && plan.nServerTime > 0) {
        plan.vecProofs = onDisk.vecProofs;
        // Entries missing from the record become default proofs of length 0, which TakeOverPart
        // treats as nothing proven.
        plan.vecProofs.resize(planRanges);
        for (uint32_t i = 0; i < planRanges; ++i)
            TakeOverPart(target, name, i, plan.vecRanges[i], plan.vecProofs[i]);
        return true;
    }

    const auto recordRanges = static_cast<uint32_t>(onDisk.vecRanges.size());
    Clear(target, recordRanges, planRanges);
    if (plan.nServerTime <= 0) {
        platform::LogEventF(kLogArea,
                            "%s will not resume in a later run: the server gives no modification time",
                            name.c_str());
        return false;
    }
    if (error == PartsRecordError::Missing)
        platform::LogEventF(kLogArea, "no parts record for %s: a new plan of %u ranges", name.c_str(),
                            planRanges);
    else
        platform::LogEventF(kLogArea, "record refused for %s: %s; a new plan of %u ranges", name.c_str(),
                            difference != nullptr ? difference : DescribePartsRecordError(error), planRanges);
    if (!WritePartsRecord(target, plan))
        platform::LogEventF(kLogArea, "record not written for %s: its parts will not resume in a later run",
                            name.c_str());
    return false;
}

void DiscardParts(const std::wstring& target, uint32_t ranges) {
    // A plan count of 0 makes Clear delete exactly the `ranges` parts and the record.
    Clear(target, ranges, 0);
}
