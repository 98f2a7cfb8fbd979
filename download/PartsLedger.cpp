/*
 * Guards one PartsRecord with a mutex. When the ledger is persistent, each changed proof rewrites
 * the whole record.
 */
#include "download/PartsLedger.h"

CPartsLedger::CPartsLedger(std::wstring target, PartsRecord record, bool persistent)
    : m_strTarget(std::move(target)), m_record(std::move(record)), m_bPersistent(persistent) {
    // Gives each range one proof slot, so a new plan starts with empty proofs and every valid
    // index can be read and stored.
    m_record.vecProofs.resize(m_record.vecRanges.size());
}

PartProof CPartsLedger::Proof(uint32_t index) const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return index < m_record.vecProofs.size() ? m_record.vecProofs[index] : PartProof();
}

bool CPartsLedger::Checkpoint(uint32_t index, const PartProof& proof) {
    std::lock_guard<std::mutex> lock(m_mtx);
    if (index >= m_record.vecProofs.size()) return false;
    // An unchanged proof writes nothing and counts as success.
    if (m_record.vecProofs[index] == proof) return true;
    m_record.vecProofs[index] = proof;
    return !m_bPersistent || WritePartsRecord(m_strTarget, m_record);
}
