/*
 * Feeds bytes into an XXH3-128 state and counts them alongside. The state sits behind a pointer,
 * so the header needs no xxhash types. Proof reads the hash without ending it, and HashFilePrefix
 * rebuilds the state from bytes already on disk.
 */
#include "download/PartDigest.h"

// Header-only on every platform: the Windows build links no xxhash library.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/FileOpen.h"
#include "platform/FilePath.h"

namespace {

constexpr size_t kReadBlock = 1 << 20;

}  // namespace

struct CPartDigest::State {
    XXH3_state_t xxh;
};

CPartDigest::CPartDigest() : m_pState(std::make_unique<State>()) {
    Reset();
}

CPartDigest::~CPartDigest() = default;

void CPartDigest::Reset() {
    XXH3_128bits_reset(&m_pState->xxh);
    m_nBytes = 0;
}

void CPartDigest::Update(const void* data, size_t size) {
    if (size == 0) return;
    XXH3_128bits_update(&m_pState->xxh, data, size);
    m_nBytes += size;
}

PartProof CPartDigest::Proof() const {
    const XXH128_hash_t hash = XXH3_128bits_digest(&m_pState->xxh);
    PartProof proof;
    // The byte count is cut to 32 bits, the width of a part's length in the record.
    proof.nLength = static_cast<uint32_t>(m_nBytes);
    proof.nHigh = hash.high64;
    proof.nLow = hash.low64;
    return proof;
}

bool CPartDigest::HashFilePrefix(const std::wstring& path, uint64_t length) {
    Reset();
    std::FILE* file = platform::OpenFileStream(platform::ToPath(path), platform::FileMode::Read);
    // A file that cannot be opened still proves an empty prefix.
    if (file == nullptr) return length == 0;
    std::vector<char> block(kReadBlock);
    uint64_t left = length;
    while (left > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
        const size_t got = std::fread(block.data(), 1, want, file);
        Update(block.data(), got);
        left -= got;
        // A short read means the file ended or failed; `left` then stays above zero and the method
        // returns false. Example: asking for 3 MiB of a 2.5 MiB file reads 1 MiB, 1 MiB, then 0.5
        // MiB, and stops there.
        if (got != want) break;
    }
    std::fclose(file);
    if (left == 0) return true;
    Reset();
    return false;
}
