#pragma once
// The running digest of a part file (XXH3-128): damage, not malice, is what it guards against, so
// a hash that keeps pace with the download serves (the signature check guards the joined file).
// One object per range, used by that range's worker only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "download/PartsRecord.h"

class CPartDigest {
public:
    CPartDigest();
    ~CPartDigest();
    CPartDigest(const CPartDigest&) = delete;
    CPartDigest& operator=(const CPartDigest&) = delete;

    // Back to no bytes.
    void Reset();
    void Update(const void* data, size_t size);
    // The proof of every byte added so far; the digest may go on afterwards.
    PartProof Proof() const;
    uint64_t Bytes() const { return m_nBytes; }

    // Starts over with the first `length` bytes of the file at `path`. False (and no bytes) when
    // the file holds fewer or cannot be read. Blocks while it reads.
    bool HashFilePrefix(const std::wstring& path, uint64_t length);

private:
    struct State;
    std::unique_ptr<State> m_pState;
    uint64_t m_nBytes = 0;
};
