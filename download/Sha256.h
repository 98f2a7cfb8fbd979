#pragma once
// SHA-256 of our own, portable C++: the digest an update-check file may name for a setup program.
// It needs no system library, so every platform computes the same digest the same way. Not for
// secrets (no constant-time promise); the signature check stays the guard against forgery.
#include <array>
#include <cstddef>
#include <cstdint>

using Sha256Digest = std::array<uint8_t, 32>;

class CSha256 {
public:
    CSha256();
    // Adds bytes; any number of calls, of any length.
    void Update(const void* data, size_t size);
    // The digest of every byte added; the object must not be updated afterwards.
    Sha256Digest Final();

private:
    void Block(const uint8_t* block);

    std::array<uint32_t, 8> m_arrState;
    std::array<uint8_t, 64> m_arrBuffer{};
    size_t m_nBuffered = 0;
    uint64_t m_nBytes = 0;
};
