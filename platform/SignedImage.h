#pragma once
// A setup program held as the bytes whose signature was checked, so that CProcess::Start runs
// exactly those bytes: a file that is changed or replaced on disk after the check does not change
// what runs.
//   Linux: Load reads the file once into private memory that nobody can change afterwards (a
//   sealed anonymous file), checks that, and Start runs it from memory.
//   Windows, which has no such start: Load copies the file (opened denying writes and deletion)
//   into the private temporary folder, checks the copy through a handle that denies writes and
//   deletion for as long as the image lives, and Start runs the copy while that handle is held.
//   The copy is deleted when the image is destroyed.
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

    // Reads `path` and checks its signature against `trustedRoots` (see VerifyFileSignature). On
    // Trusted `image` holds the checked bytes; on any other result it is left null (and nothing
    // of the attempt stays behind). `signer` as VerifyFileSignature gives it.
    static TrustResult Load(const std::wstring& path, const std::wstring& trustedRoots,
                            std::unique_ptr<CSignedImage>& image, std::string* signer = nullptr);

    const std::wstring& Path() const { return m_strPath; }
    size_t Size() const { return m_nSize; }

private:
    friend class CProcess;
    CSignedImage(intptr_t image, std::wstring path, size_t size, std::wstring copy = L"")
        : m_hImage(image), m_strPath(std::move(path)), m_nSize(size), m_strCopy(std::move(copy)) {}

    intptr_t m_hImage;  // the sealed copy's descriptor; on Windows the held handle of the copy
    std::wstring m_strPath;
    size_t m_nSize;
    std::wstring m_strCopy;  // the copy that runs (Windows); empty where the held image runs itself
};

}  // namespace platform
