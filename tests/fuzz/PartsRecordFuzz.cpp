// The parts record beside a download's part files, which anything may have damaged between two
// runs: the reader refuses all but the exact layout, what it accepts describes ranges that cut the
// file and reads back to the same text, the file reader agrees with the text reader, and a new
// plan takes over the parts only when the record is that plan's own.
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "download/PartsRecord.h"
#include "download/PartsResume.h"

namespace {

// The plan the harness offers: the seed "plan" is its record.
PartsRecord OfferedPlan() {
    PartsRecord plan;
    plan.strUrl = "https://h/setup.exe";
    plan.nSize = 1000;
    plan.nServerTime = 1700000000;
    plan.nNominal = 400;
    plan.vecRanges = {{0, 400}, {400, 400}, {800, 200}};
    return plan;
}

void CheckCutsTheFile(const PartsRecord& record) {
    FUZZ_CHECK(!record.strUrl.empty() && record.strUrl.size() <= kMaxRecordUrlBytes);
    FUZZ_CHECK(!record.vecRanges.empty() && record.vecRanges.size() <= kMaxRanges);
    uint64_t next = 0;
    for (const PartSpan& span : record.vecRanges) {
        FUZZ_CHECK(span.nFirst == next && span.nLength >= 1 && span.nLength <= record.nNominal);
        next += span.nLength;
    }
    FUZZ_CHECK(next == record.nSize);
    FUZZ_CHECK(record.vecProofs.size() == record.vecRanges.size());
    for (size_t i = 0; i < record.vecProofs.size(); ++i)
        FUZZ_CHECK(record.vecProofs[i].nLength <= record.vecRanges[i].nLength);
    FUZZ_CHECK(record.strValidator.size() <= kMaxRecordValidatorBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PartsRecord record;
    const PartsRecordError parsed = ParsePartsRecord(text, record);

    const std::string target = fuzzsupport::ScratchFolder() + "setup.exe";
    const std::wstring wideTarget(target.begin(), target.end());
    fuzzsupport::WriteFile(target + ".movelo-parts", data, size);
    PartsRecord fromFile;
    FUZZ_CHECK(ReadPartsRecord(wideTarget, fromFile) == parsed);
    if (parsed != PartsRecordError::None) return 0;

    CheckCutsTheFile(record);
    FUZZ_CHECK(FormatPartsRecord(record) == text);

    // Only a record of the same file cut the same way lets a plan keep parts (whatever its
    // proofs); any other is replaced by the plan's. No part file exists here, so no proof is
    // taken over.
    PartsRecord plan = OfferedPlan();
    PartsRecord bare = record;
    bare.vecProofs.clear();
    const bool own = FormatPartsRecord(bare) == FormatPartsRecord(plan);
    FUZZ_CHECK(TakeOverParts(wideTarget, plan) == own);
    FUZZ_CHECK(plan.vecProofs.size() == plan.vecRanges.size());
    for (const PartProof& proof : plan.vecProofs) FUZZ_CHECK(proof == PartProof());
    PartsRecord after;
    FUZZ_CHECK(ReadPartsRecord(wideTarget, after) == PartsRecordError::None);
    FUZZ_CHECK(FormatPartsRecord(after) == (own ? std::string(text) : FormatPartsRecord(plan)));
    return 0;
}
