#include "platform/SignatureCheck.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/FilePath.h"
#include "platform/TextConv.h"

namespace platform {
namespace {

constexpr size_t kMagicSize = sizeof(kSignatureMagic) - 1;
constexpr size_t kInfoSize = 12;
constexpr uint8_t kIdPkcs7 = 2;

struct CmsFree {
    void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
};
struct StoreFree {
    void operator()(X509_STORE* p) const { X509_STORE_free(p); }
};
struct StoreCtxFree {
    void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
struct CertsFree {
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};
struct SignersFree {  // the signers stack does not own its certificates
    void operator()(STACK_OF(X509) * p) const { sk_X509_free(p); }
};

// Leaves the thread's OpenSSL error queue as it found it (empty), whatever path returns.
struct ErrorQueueGuard {
    ~ErrorQueueGuard() { ERR_clear_error(); }
};

uint32_t ReadBigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

std::unique_ptr<X509_STORE, StoreFree> LoadStore(const std::wstring& trustedRoots) {
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    if (!store) return nullptr;
    int ok = 0;
    if (trustedRoots.empty()) {
        ok = X509_STORE_set_default_paths(store.get());
    } else {
        const std::string path = WideToUtf8(trustedRoots);  // OpenSSL takes UTF-8 names
        std::error_code ec;
        const std::filesystem::file_status status = std::filesystem::status(ToPath(trustedRoots), ec);
        if (!path.empty() && std::filesystem::exists(status))
            ok = std::filesystem::is_directory(status) ? X509_STORE_load_path(store.get(), path.c_str())
                                                       : X509_STORE_load_file(store.get(), path.c_str());
    }
    return ok == 1 ? std::move(store) : nullptr;
}

bool IsStrongDigest(CMS_SignerInfo* si) {
    X509_ALGOR* digest = nullptr;
    CMS_SignerInfo_get0_algs(si, nullptr, nullptr, &digest, nullptr);
    if (digest == nullptr) return false;
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, digest);
    const int nid = OBJ_obj2nid(oid);
    return nid == NID_sha256 || nid == NID_sha384 || nid == NID_sha512;
}

bool AllowsCodeSigning(X509* cert, bool leaf) {
    const uint32_t flags = X509_get_extension_flags(cert);
    if (flags & EXFLAG_INVALID) return false;
    const bool hasEku = (flags & EXFLAG_XKUSAGE) != 0;
    const uint32_t eku = X509_get_extended_key_usage(cert);
    if (leaf) {
        if (!hasEku || (eku & XKU_CODE_SIGN) == 0) return false;
        if ((flags & EXFLAG_KUSAGE) && (X509_get_key_usage(cert) & KU_DIGITAL_SIGNATURE) == 0) return false;
        return true;
    }
    // A CA that limits what its certificates may do must allow code signing.
    return !hasEku || (eku & (XKU_CODE_SIGN | XKU_ANYEKU)) != 0;
}

TrustResult CheckSigner(X509_STORE* store, X509* signer, STACK_OF(X509) * certs) {
    std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store, signer, certs) != 1)
        return TrustResult::UntrustedSigner;
    if (X509_verify_cert(ctx.get()) != 1) {
        const int err = X509_STORE_CTX_get_error(ctx.get());
        if (err == X509_V_ERR_CERT_HAS_EXPIRED || err == X509_V_ERR_CERT_NOT_YET_VALID)
            return TrustResult::Expired;
        return TrustResult::UntrustedSigner;
    }
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx.get());
    if (chain == nullptr) return TrustResult::UntrustedSigner;
    for (int i = 0; i < sk_X509_num(chain); ++i) {
        if (!AllowsCodeSigning(sk_X509_value(chain, i), i == 0)) return TrustResult::NotForCodeSigning;
    }
    return TrustResult::Trusted;
}

// The name of the first signer whose certificate the signature carries.
std::string FirstSignerName(CMS_ContentInfo* cms) {
    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms);
    std::unique_ptr<STACK_OF(X509), CertsFree> certs(CMS_get1_certs(cms));
    if (infos == nullptr || sk_CMS_SignerInfo_num(infos) == 0 || !certs) return {};
    CMS_SignerInfo* first = sk_CMS_SignerInfo_value(infos, 0);
    for (int i = 0; i < sk_X509_num(certs.get()); ++i) {
        X509* cert = sk_X509_value(certs.get(), i);
        if (CMS_SignerInfo_cert_cmp(first, cert) != 0) continue;
        X509_NAME* subject = X509_get_subject_name(cert);
        char name[256] = {};
        if (X509_NAME_get_text_by_NID(subject, NID_commonName, name, sizeof name) > 0) return name;
        X509_NAME_oneline(subject, name, sizeof name);
        return name;
    }
    return {};
}

}  // namespace

TrustResult VerifyAppendedSignature(const uint8_t* bytes, size_t size, const std::wstring& trustedRoots,
                                    std::string* signer) {
    ErrorQueueGuard guard;
    if (signer != nullptr) signer->clear();
    if (bytes == nullptr || size < kInfoSize + kMagicSize) return TrustResult::NotSigned;
    if (std::memcmp(bytes + size - kMagicSize, kSignatureMagic, kMagicSize) != 0)
        return TrustResult::NotSigned;

    const uint8_t* info = bytes + size - kMagicSize - kInfoSize;
    if (info[0] != 0 || info[1] != 0 || info[2] != kIdPkcs7 || info[3] != 0 || info[4] != 0)
        return TrustResult::Malformed;
    const size_t body = size - kMagicSize - kInfoSize;
    const uint32_t signatureSize = ReadBigEndian32(info + 8);
    if (signatureSize == 0 || signatureSize > body) return TrustResult::Malformed;
    const size_t contentSize = body - signatureSize;
    if (contentSize > static_cast<size_t>(INT_MAX)) return TrustResult::Unreadable;

    const unsigned char* der = bytes + contentSize;
    const unsigned char* cursor = der;
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(d2i_CMS_ContentInfo(nullptr, &cursor, signatureSize));
    if (!cms || cursor != der + signatureSize) return TrustResult::Malformed;
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed || CMS_is_detached(cms.get()) != 1)
        return TrustResult::Malformed;
    if (signer != nullptr) *signer = FirstSignerName(cms.get());

    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms.get());
    if (infos == nullptr || sk_CMS_SignerInfo_num(infos) == 0) return TrustResult::Malformed;
    for (int i = 0; i < sk_CMS_SignerInfo_num(infos); ++i) {
        if (!IsStrongDigest(sk_CMS_SignerInfo_value(infos, i))) return TrustResult::BadSignature;
    }

    auto store = LoadStore(trustedRoots);
    if (!store) return TrustResult::NoTrustedRoots;
    std::unique_ptr<BIO, BioFree> content(BIO_new_mem_buf(bytes, static_cast<int>(contentSize)));
    if (!content) return TrustResult::Unreadable;
    // The chains are checked below, with the code-signing rules instead of the e-mail ones.
    if (CMS_verify(cms.get(), nullptr, store.get(), content.get(), nullptr,
                   CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1)
        return TrustResult::BadSignature;

    std::unique_ptr<STACK_OF(X509), SignersFree> signers(CMS_get0_signers(cms.get()));
    std::unique_ptr<STACK_OF(X509), CertsFree> certs(CMS_get1_certs(cms.get()));
    if (!signers || sk_X509_num(signers.get()) == 0) return TrustResult::UntrustedSigner;
    for (int i = 0; i < sk_X509_num(signers.get()); ++i) {
        const TrustResult result = CheckSigner(store.get(), sk_X509_value(signers.get(), i), certs.get());
        if (result != TrustResult::Trusted) return result;
    }
    return TrustResult::Trusted;
}

TrustResult VerifyFileSignature(intptr_t file, const std::wstring& /*path*/, const std::wstring& trustedRoots,
                                std::string* signer) {
    if (signer != nullptr) signer->clear();
    const int fd = static_cast<int>(file);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return TrustResult::Unreadable;
    if (st.st_size == 0) return TrustResult::NotSigned;
    const size_t size = static_cast<size_t>(st.st_size);
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) return TrustResult::Unreadable;
    const TrustResult result =
        VerifyAppendedSignature(static_cast<const uint8_t*>(view), size, trustedRoots, signer);
    ::munmap(view, size);
    return result;
}

}  // namespace platform
