#pragma once
// The parts record of one download while its ranges run: the plan, and each part's latest proof.
// The ranges of a file share one ledger; each range checkpoints its own part, and every checkpoint
// replaces the record on disk as a whole (PartsRecord.h). A ledger that must not be kept (the
// server gave no modification time) holds the proofs in memory only. Every operation is safe from
// any thread and never throws.
#include <memory>
#include <mutex>
#include <string>

#include "download/PartsRecord.h"

class CPartsLedger {
public:
    // `record` is the plan with the proofs a resume takes over (none for a new plan).
    CPartsLedger(std::wstring target, PartsRecord record, bool persistent);

    // The proof last stored for range `index`; nothing proven for an unknown index.
    PartProof Proof(uint32_t index) const;
    // Stores a proof of range `index` and writes the record when the ledger is kept. False when
    // the record could not be written (the parts then resume from an older proof, or not at all).
    bool Checkpoint(uint32_t index, const PartProof& proof);
    const std::wstring& Target() const { return m_strTarget; }
    const std::string& Validator() const { return m_record.strValidator; }
    uint32_t Size() const { return m_record.nSize; }

private:
    const std::wstring m_strTarget;
    mutable std::mutex m_mtx;
    PartsRecord m_record;  // guarded by m_mtx (the validator and size never change)
    const bool m_bPersistent;
};
