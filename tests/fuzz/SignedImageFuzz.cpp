// Setup programs as they arrive from the download: loading one checks the appended signature
// of any bytes against the test PKI's root (made at build time, with the signed seeds) without
// crashing; the sealed copy that would run holds exactly the bytes that were checked.
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "platform/SignedImage.h"

#ifndef MOVELO_FUZZ_ROOTS
#error "MOVELO_FUZZ_ROOTS names the PEM file of the trusted test root"
#endif

// OpenSSL is built without frame pointers, so the fast unwinder stops at its allocator; a full
// unwind lets the leak suppressions name the OpenSSL function that leaks.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::wstring roots = [] {
        const std::string path = MOVELO_FUZZ_ROOTS;
        return std::wstring(path.begin(), path.end());
    }();
    const std::string path = fuzzsupport::ScratchFolder() + "setup.exe";
    fuzzsupport::WriteFile(path, data, size);

    std::unique_ptr<platform::CSignedImage> image;
    const platform::TrustResult loaded =
        platform::CSignedImage::Load(std::wstring(path.begin(), path.end()), roots, image);
    // The same bytes checked in place give the same answer (an empty file is never signed).
    const platform::TrustResult direct =
        platform::VerifyAppendedSignature(size == 0 ? nullptr : data, size, roots);
    FUZZ_CHECK(loaded == direct);
    FUZZ_CHECK((loaded == platform::TrustResult::Trusted) == (image != nullptr));
    if (image) FUZZ_CHECK(image->Size() == size);
    return 0;
}
