#pragma once
// A setup program held as the bytes whose signature was checked. Load reads the file once into
// private memory that nobody can change afterwards (a sealed anonymous file), checks the appended
// signature of exactly those bytes, and CProcess::Start runs exactly those bytes: a file that is
// changed or replaced on disk after the check does not change what runs.
// One thread at a time per instance.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/SignatureCheck.h"

namespace platform {

class CSignedImage {
public:
    ~CSignedImage();
    CSignedImage(const CSignedImage&) = delete;
    CSignedImage& operator=(const CSignedImage&) = delete;

    // Reads `path` and checks its signature against `trustedRoots` (see VerifyAppendedSignature).
    // On Trusted `image` holds the checked bytes; on any other result it is left null. `signer`
    // as VerifyAppendedSignature gives it.
    static TrustResult Load(const std::wstring& path, const std::wstring& trustedRoots,
                            std::unique_ptr<CSignedImage>& image, std::string* signer = nullptr);

    const std::wstring& Path() const { return m_strPath; }
    size_t Size() const { return m_nSize; }

private:
    friend class CProcess;
    CSignedImage(intptr_t image, std::wstring path, size_t size)
        : m_hImage(image), m_strPath(std::move(path)), m_nSize(size) {}

    intptr_t m_hImage;  // the sealed copy (a descriptor here)
    std::wstring m_strPath;
    size_t m_nSize;
};

}  // namespace platform
