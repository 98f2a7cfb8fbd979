/*
 * Checks a signature appended to a file image, where a trailer at the end gives the sizes of a
 * detached CMS SignedData block and an optional RFC 3161 time-stamp token that sit between the
 * signed content and the trailer. VerifyAppendedSignature parses the trailer and verifies the CMS
 * signature over the content with OpenSSL. For each signer it then builds the chain against a
 * store loaded from the policy's roots, at the token's time when the token checks out. It then
 * applies the code-signing key-usage rules, the publisher pins and, when the policy asks,
 * revocation lists fetched over HTTP with libcurl. VerifyFileSignature maps an open descriptor and
 * feeds its bytes to the same path.
 */
#include "platform/SignatureCheck.h"

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/FilePath.h"
#include "platform/InstallLog.h"
#include "platform/TextConv.h"

namespace platform {
namespace {

// The magic's length without the string literal's terminating NUL; the magic fills the last
// kMagicSize bytes of a signed file.
constexpr size_t kMagicSize = sizeof(kSignatureMagic) - 1;
// The record just before the magic: five fixed bytes, a 24-bit token size and a 32-bit signature
// size, both big-endian.
constexpr size_t kInfoSize = 12;
// The value the third byte of the record must hold; any other value makes the file Malformed.
constexpr uint8_t kIdPkcs7 = 2;
// 16 << 20 = 16,777,216 bytes, the largest revocation list body CollectBody accepts.
constexpr size_t kMaxCrlSize = 16u << 20;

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

// Example: the bytes 00 00 01 2C give 0x12C = 300.
uint32_t ReadBigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// An empty roots string uses OpenSSL's default locations, a directory is loaded as a certificate
// directory and any other existing path as a certificate file. The result is null when the path is
// missing, converts to an empty name or fails to load, so callers report NoTrustedRoots rather
// than checking against an empty store.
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

// Only SHA-256, SHA-384 and SHA-512 pass as a signer's digest; a missing algorithm counts as weak.
bool IsStrongDigest(CMS_SignerInfo* si) {
    X509_ALGOR* digest = nullptr;
    CMS_SignerInfo_get0_algs(si, nullptr, nullptr, &digest, nullptr);
    if (digest == nullptr) return false;
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, digest);
    const int nid = OBJ_obj2nid(oid);
    return nid == NID_sha256 || nid == NID_sha384 || nid == NID_sha512;
}

// A leaf needs an extended key usage naming code signing, and a key usage extension, when present,
// must allow digital signatures. A certificate whose extensions OpenSSL flags as invalid is
// refused in either role.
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

// The common name of `name` in UTF-8; empty when it has none.
std::string CommonName(const X509_NAME* name) {
    // Starting at -1 finds the first common-name entry; any later one is ignored.
    const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (index < 0) return {};
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* utf8 = nullptr;
    // Converts whatever string type the entry uses into a UTF-8 buffer that OpenSSL allocates and
    // that is freed just below.
    const int size = ASN1_STRING_to_UTF8(&utf8, data);
    if (size < 0) return {};
    std::string text(reinterpret_cast<const char*>(utf8), static_cast<size_t>(size));
    OPENSSL_free(utf8);
    return text;
}

// SHA-256 of the certificate's SubjectPublicKeyInfo (DER); empty on failure.
std::string KeySha256(X509* cert) {
    unsigned char* der = nullptr;
    // With a null output pointer OpenSSL allocates the DER buffer itself; it is freed after
    // hashing.
    const int size = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert), &der);
    if (size <= 0) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    const bool ok =
        EVP_Digest(der, static_cast<size_t>(size), digest, &digestSize, EVP_sha256(), nullptr) == 1;
    OPENSSL_free(der);
    return ok ? std::string(reinterpret_cast<const char*>(digest), digestSize) : std::string();
}

// With no pins any publisher passes; otherwise the key hash and the subject and issuer common
// names go to MatchesPublisherPins, which decides.
bool MatchesPins(X509* leaf, const std::vector<PublisherPin>& pins) {
    if (pins.empty()) return true;
    return MatchesPublisherPins(pins, KeySha256(leaf), CommonName(X509_get_subject_name(leaf)),
                                CommonName(X509_get_issuer_name(leaf)));
}

// libcurl write callback: returning fewer bytes than it was handed makes libcurl stop with a write
// error, so a body that would pass kMaxCrlSize fails the fetch instead of being cut short.
size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    const size_t bytes = size * count;
    if (body->size() + bytes > kMaxCrlSize) return 0;  // ends the transfer
    body->append(data, bytes);
    return bytes;
}

struct CurlFree {
    void operator()(CURL* p) const { curl_easy_cleanup(p); }
};
struct CrlFree {
    void operator()(X509_CRL* p) const { X509_CRL_free(p); }
};
struct DistPointsFree {
    void operator()(STACK_OF(DIST_POINT) * p) const { sk_DIST_POINT_pop_free(p, DIST_POINT_free); }
};

// Fetches a revocation list over plain HTTP (a list over HTTPS would need a check of its own);
// no proxy from the environment, no redirects, bounded in time and size.
std::unique_ptr<X509_CRL, CrlFree> FetchCrl(const std::string& url) {
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) return nullptr;
    std::string body;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // Limits the transfer to http, the only scheme CrlAddresses keeps.
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http");
    // An empty proxy string turns proxies off, including those named by environment variables.
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
    // Timeouts then run without libcurl using signals, which a multi-threaded process needs.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 15L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    long status = 0;
    // A transport error, a body stopped for size or any status other than 200 yields no list.
    if (curl_easy_perform(curl.get()) != CURLE_OK ||
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
        return nullptr;
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(body.data());
    // DER is tried first and the same bytes are then read as PEM; errors the failed parse leaves
    // in the queue are cleared by the guard in VerifyAppendedSignature.
    std::unique_ptr<X509_CRL, CrlFree> crl(d2i_X509_CRL(nullptr, &cursor, static_cast<long>(body.size())));
    if (crl) return crl;
    std::unique_ptr<BIO, BioFree> pem(BIO_new_mem_buf(body.data(), static_cast<int>(body.size())));
    if (!pem) return nullptr;
    return std::unique_ptr<X509_CRL, CrlFree>(PEM_read_bio_X509_CRL(pem.get(), nullptr, nullptr, nullptr));
}

// The http addresses of the certificate's CRL distribution points.
std::vector<std::string> CrlAddresses(X509* cert) {
    std::vector<std::string> urls;
    // The decoded stack is newly allocated and owned here; it is null when the extension is absent
    // or cannot be decoded.
    std::unique_ptr<STACK_OF(DIST_POINT), DistPointsFree> points(static_cast<STACK_OF(DIST_POINT)*>(
        X509_get_ext_d2i(cert, NID_crl_distribution_points, nullptr, nullptr)));
    if (!points) return urls;
    for (int i = 0; i < sk_DIST_POINT_num(points.get()); ++i) {
        const DIST_POINT* point = sk_DIST_POINT_value(points.get(), i);
        // Type 0 is the full-name form; points given as a name relative to the issuer are skipped.
        if (point->distpoint == nullptr || point->distpoint->type != 0) continue;
        const GENERAL_NAMES* names = point->distpoint->name.fullname;
        for (int j = 0; j < sk_GENERAL_NAME_num(names); ++j) {
            const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, j);
            if (name->type != GEN_URI) continue;
            const ASN1_IA5STRING* uri = name->d.uniformResourceIdentifier;
            const std::string url(reinterpret_cast<const char*>(ASN1_STRING_get0_data(uri)),
                                  static_cast<size_t>(ASN1_STRING_length(uri)));
            // FetchCrl passes the URL to libcurl as a C string, so an address with an embedded NUL
            // would end early and is dropped.
            if (url.compare(0, 7, "http://") == 0 && url.find('\0') == std::string::npos) urls.push_back(url);
        }
    }
    return urls;
}

enum class Revocation { Good, Revoked, Unknown };

// The certificate's state by its issuer's current revocation list; Good when it names no list.
Revocation CheckRevocation(X509* cert, X509* issuer, std::string& reason) {
    const std::vector<std::string> urls = CrlAddresses(cert);
    if (urls.empty()) return Revocation::Good;
    EVP_PKEY* issuerKey = X509_get0_pubkey(issuer);
    // Addresses are tried in order, and the first list that is issuer-signed and current decides.
    // A failing address only records its reason, so Unknown carries the reason of the last one
    // tried.
    for (const std::string& url : urls) {
        auto crl = FetchCrl(url);
        if (!crl) {
            reason = "no revocation list from " + url;
            continue;
        }
        // The list must verify with the issuer's key and name that issuer, so a list from another
        // authority at the same address cannot vouch for this certificate.
        if (issuerKey == nullptr || X509_CRL_verify(crl.get(), issuerKey) != 1 ||
            X509_NAME_cmp(X509_CRL_get_issuer(crl.get()), X509_get_subject_name(issuer)) != 0) {
            reason = "revocation list from " + url + " not signed by the issuer";
            continue;
        }
        const ASN1_TIME* next = X509_CRL_get0_nextUpdate(crl.get());
        // A list whose lastUpdate is in the future or whose nextUpdate has passed is skipped; a
        // list with no nextUpdate is accepted.
        if (X509_cmp_time(X509_CRL_get0_lastUpdate(crl.get()), nullptr) > 0 ||
            (next != nullptr && X509_cmp_time(next, nullptr) < 0)) {
            reason = "revocation list from " + url + " out of date";
            continue;
        }
        X509_REVOKED* entry = nullptr;
        // Only a return of 1, an entry for this certificate, counts as revoked; any other result
        // is Good.
        return X509_CRL_get0_by_cert(crl.get(), &entry, cert) == 1 ? Revocation::Revoked : Revocation::Good;
    }
    return Revocation::Unknown;
}

// Every certificate of the chain below the trust anchor, each against its issuer's list.
TrustResult CheckChainRevocation(STACK_OF(X509) * chain, const SignaturePolicy& policy) {
    // Stops one short of the end because each certificate is checked with the next one as its
    // issuer and the trust anchor has none. For leaf, intermediate and root, the leaf is checked
    // against the intermediate's list and the intermediate against the root's.
    for (int i = 0; i + 1 < sk_X509_num(chain); ++i) {
        X509* cert = sk_X509_value(chain, i);
        std::string reason;
        switch (CheckRevocation(cert, sk_X509_value(chain, i + 1), reason)) {
            case Revocation::Good:
                break;
            case Revocation::Revoked:
                return TrustResult::Revoked;
            case Revocation::Unknown:
                // UnknownRevocationVerdict weighs the policy, the subject's name and the reason;
                // any verdict other than Trusted ends the check.
                if (UnknownRevocationVerdict(policy, CommonName(X509_get_subject_name(cert)), reason) !=
                    TrustResult::Trusted)
                    return TrustResult::RevocationUnknown;
                break;
        }
    }
    return TrustResult::Trusted;
}

// `when`: the time to check the chain at (a time stamp's), or 0 for now.
TrustResult CheckSigner(X509_STORE* store, X509* signer, STACK_OF(X509) * certs, time_t when,
                        const SignaturePolicy& policy) {
    // The signature's own certificates act only as untrusted intermediates; anchors come from the
    // store alone.
    std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store, signer, certs) != 1)
        return TrustResult::UntrustedSigner;
    // Zero keeps the current time; otherwise validity periods are judged at the time stamp's time,
    // so a certificate that expired after signing still passes.
    if (when != 0) X509_STORE_CTX_set_time(ctx.get(), 0, when);
    if (X509_verify_cert(ctx.get()) != 1) {
        const int err = X509_STORE_CTX_get_error(ctx.get());
        // Only expiry and not-yet-valid map to Expired; every other chain failure is
        // UntrustedSigner.
        if (err == X509_V_ERR_CERT_HAS_EXPIRED || err == X509_V_ERR_CERT_NOT_YET_VALID)
            return TrustResult::Expired;
        return TrustResult::UntrustedSigner;
    }
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx.get());
    if (chain == nullptr) return TrustResult::UntrustedSigner;
    // Index 0 is the signer's certificate and gets the leaf rules; every higher one, the anchor
    // included, gets the CA rule.
    for (int i = 0; i < sk_X509_num(chain); ++i) {
        if (!AllowsCodeSigning(sk_X509_value(chain, i), i == 0)) return TrustResult::NotForCodeSigning;
    }
    if (!MatchesPins(signer, policy.pins)) return TrustResult::WrongPublisher;
    // Revocation runs last, so nothing is fetched for a signer the local checks already refused.
    return policy.checkRevocation ? CheckChainRevocation(chain, policy) : TrustResult::Trusted;
}

struct TsVerifyFree {
    void operator()(TS_VERIFY_CTX* p) const { TS_VERIFY_CTX_free(p); }
};
struct Pkcs7Free {
    void operator()(PKCS7* p) const { PKCS7_free(p); }
};
struct TstInfoFree {
    void operator()(TS_TST_INFO* p) const { TS_TST_INFO_free(p); }
};

// The same digest set as IsStrongDigest, for an algorithm taken from a time-stamp token rather
// than from a CMS signer.
bool IsStrongDigestAlgorithm(const X509_ALGOR* algorithm) {
    if (algorithm == nullptr) return false;
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
    const int nid = OBJ_obj2nid(oid);
    return nid == NID_sha256 || nid == NID_sha384 || nid == NID_sha512;
}

// The time of an RFC 3161 token over `signature` from a time-stamping authority under the
// trusted roots, with SHA-256 or stronger; 0 when the token is not such a one.
time_t TimeStampTime(const uint8_t* token, size_t tokenSize, const uint8_t* signature, size_t signatureSize,
                     const std::wstring& roots) {
    const unsigned char* cursor = token;
    std::unique_ptr<PKCS7, Pkcs7Free> p7(d2i_PKCS7(nullptr, &cursor, static_cast<long>(tokenSize)));
    // The token must fill exactly tokenSize bytes and be signed PKCS#7; trailing bytes or another
    // content type make it unusable.
    if (!p7 || cursor != token + tokenSize || PKCS7_type_is_signed(p7.get()) == 0 || p7->d.sign == nullptr)
        return 0;
    std::unique_ptr<TS_TST_INFO, TstInfoFree> info(PKCS7_to_TS_TST_INFO(p7.get()));
    // Both the digest over the stamped data and the digest the authority signed with must be
    // SHA-256 or stronger, and exactly one authority signer is allowed.
    if (!info || !IsStrongDigestAlgorithm(TS_MSG_IMPRINT_get_algo(TS_TST_INFO_get_msg_imprint(info.get()))))
        return 0;
    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7.get());
    if (signers == nullptr || sk_PKCS7_SIGNER_INFO_num(signers) != 1) return 0;
    X509_ALGOR* digest = nullptr;
    PKCS7_SIGNER_INFO_get0_algs(sk_PKCS7_SIGNER_INFO_value(signers, 0), nullptr, &digest, nullptr);
    if (!IsStrongDigestAlgorithm(digest)) return 0;

    // The authority's chain is checked against the same roots as the code signature.
    auto store = LoadStore(roots);
    std::unique_ptr<TS_VERIFY_CTX, TsVerifyFree> ctx(TS_VERIFY_CTX_new());
    BIO* data = BIO_new_mem_buf(signature, static_cast<int>(signatureSize));
    if (!store || !ctx || data == nullptr) {
        BIO_free(data);
        return 0;
    }
    // Checks the token's version, its signature and chain, and that its imprint matches the data.
    // The data is the CMS signature's DER, so the token dates that signature.
    TS_VERIFY_CTX_set_flags(ctx.get(), TS_VFY_VERSION | TS_VFY_SIGNATURE | TS_VFY_DATA);
    TS_VERIFY_CTX_set_data(ctx.get(), data);              // the context owns it from here
    TS_VERIFY_CTX_set_store(ctx.get(), store.release());  // ... and the store
    // The token's carried certificates go to the context as an up-referenced copy that it owns, so
    // the authority's chain can be built from them.
    if (STACK_OF(X509)* carried = p7->d.sign->cert)
        TS_VERIFY_CTX_set_certs(ctx.get(), X509_chain_up_ref(carried));
    if (TS_RESP_verify_token(ctx.get(), p7.get()) != 1) return 0;
    struct tm parts {};
    if (ASN1_TIME_to_tm(TS_TST_INFO_get_time(info.get()), &parts) != 1) return 0;
    // The token's time is UTC, hence timegm; a non-positive result becomes 0, the value callers
    // read as no usable time.
    const time_t when = timegm(&parts);
    return when > 0 ? when : 0;
}

// The name of the first signer whose certificate the signature carries.
std::string FirstSignerName(CMS_ContentInfo* cms) {
    // The signer-info stack belongs to cms; the certificates from CMS_get1_certs hold references
    // that CertsFree drops.
    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms);
    std::unique_ptr<STACK_OF(X509), CertsFree> certs(CMS_get1_certs(cms));
    if (infos == nullptr || sk_CMS_SignerInfo_num(infos) == 0 || !certs) return {};
    CMS_SignerInfo* first = sk_CMS_SignerInfo_value(infos, 0);
    for (int i = 0; i < sk_X509_num(certs.get()); ++i) {
        X509* cert = sk_X509_value(certs.get(), i);
        // A zero result means the certificate matches the signer's issuer and serial or key
        // identifier.
        if (CMS_SignerInfo_cert_cmp(first, cert) != 0) continue;
        X509_NAME* subject = X509_get_subject_name(cert);
        char name[256] = {};
        // The common name, cut to fit the 256-byte buffer; without one, the subject's one-line
        // text form.
        if (X509_NAME_get_text_by_NID(subject, NID_commonName, name, sizeof name) > 0) return name;
        X509_NAME_oneline(subject, name, sizeof name);
        return name;
    }
    return {};
}

}  // namespace

TrustResult VerifyAppendedSignature(const uint8_t* bytes, size_t size, const std::wstring& trustedRoots,
                                    std::string* signer) {
    return VerifyAppendedSignature(bytes, size, ThreadSignaturePolicy(trustedRoots), signer);
}

TrustResult VerifyAppendedSignature(const uint8_t* bytes, size_t size, const SignaturePolicy& policy,
                                    std::string* signer) {
    // Every return below leaves the OpenSSL error queue cleared, including those after failed
    // parses.
    ErrorQueueGuard guard;
    // Cleared first so that a failure before the signer is known leaves it empty.
    if (signer != nullptr) signer->clear();
    if (bytes == nullptr || size < kInfoSize + kMagicSize) return TrustResult::NotSigned;
    if (std::memcmp(bytes + size - kMagicSize, kSignatureMagic, kMagicSize) != 0)
        return TrustResult::NotSigned;

    // From the front: content, CMS DER, token, the 12-byte record, magic. Example: with a
    // 1000-byte body, a token size of 200 and a signature size of 300, the content is bytes 0-499,
    // the signature bytes 500-799 and the token bytes 800-999.
    const uint8_t* info = bytes + size - kMagicSize - kInfoSize;
    if (info[0] != 0 || info[1] != 0 || info[2] != kIdPkcs7 || info[3] != 0 || info[4] != 0)
        return TrustResult::Malformed;
    const size_t body = size - kMagicSize - kInfoSize;
    // A 24-bit size, so a token is at most 16,777,215 bytes; zero means there is no time stamp.
    const size_t tokenSize = (size_t{info[5]} << 16) | (size_t{info[6]} << 8) | size_t{info[7]};
    const uint32_t signatureSize = ReadBigEndian32(info + 8);
    // Subtracting instead of adding keeps the bounds test from overflowing: tokenSize is checked
    // against body, then signatureSize against what remains.
    if (signatureSize == 0 || tokenSize > body || signatureSize > body - tokenSize)
        return TrustResult::Malformed;
    const size_t contentSize = body - tokenSize - signatureSize;
    // BIO_new_mem_buf takes an int length, so larger content cannot reach CMS_verify.
    if (contentSize > static_cast<size_t>(INT_MAX)) return TrustResult::Unreadable;

    const unsigned char* der = bytes + contentSize;
    const unsigned char* cursor = der;
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(d2i_CMS_ContentInfo(nullptr, &cursor, signatureSize));
    // The DER must fill exactly the declared signature size.
    if (!cms || cursor != der + signatureSize) return TrustResult::Malformed;
    // Only detached SignedData is accepted: the signed bytes are the content in front of it.
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed || CMS_is_detached(cms.get()) != 1)
        return TrustResult::Malformed;
    // Set before verification, so the caller has the claimed signer's name even when a later check
    // fails.
    if (signer != nullptr) *signer = FirstSignerName(cms.get());

    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms.get());
    if (infos == nullptr || sk_CMS_SignerInfo_num(infos) == 0) return TrustResult::Malformed;
    // One signer with a weak digest refuses the whole signature.
    for (int i = 0; i < sk_CMS_SignerInfo_num(infos); ++i) {
        if (!IsStrongDigest(sk_CMS_SignerInfo_value(infos, i))) return TrustResult::WeakDigest;
    }

    auto store = LoadStore(policy.roots);
    if (!store) return TrustResult::NoTrustedRoots;
    // The BIO spans only the bytes in front of the signature. CMS_BINARY hashes them unchanged,
    // and CMS_NO_SIGNER_CERT_VERIFY limits CMS_verify to the signatures and the content digest.
    std::unique_ptr<BIO, BioFree> content(BIO_new_mem_buf(bytes, static_cast<int>(contentSize)));
    if (!content) return TrustResult::Unreadable;
    // The chains are checked below, with the code-signing rules instead of the e-mail ones.
    if (CMS_verify(cms.get(), nullptr, store.get(), content.get(), nullptr,
                   CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1)
        return TrustResult::BadSignature;

    time_t when = 0;
    // An invalid time stamp does not fail the check: when stays 0 and the chains are judged at the
    // current time.
    if (tokenSize > 0) {
        when = TimeStampTime(der + signatureSize, tokenSize, der, signatureSize, policy.roots);
        if (when != 0)
            LogEventF("signature", "checked at the time stamp's time %lld", static_cast<long long>(when));
        else
            LogEvent("signature",
                     "time stamp not valid or not from a trusted authority: checked at the current time");
    }
    // After CMS_verify the signer certificates are resolved; this stack does not own them, while
    // the CMS_get1_certs stack holds references.
    std::unique_ptr<STACK_OF(X509), SignersFree> signers(CMS_get0_signers(cms.get()));
    std::unique_ptr<STACK_OF(X509), CertsFree> certs(CMS_get1_certs(cms.get()));
    if (!signers || sk_X509_num(signers.get()) == 0) return TrustResult::UntrustedSigner;
    // Every signer must pass, and the first result other than Trusted is returned.
    for (int i = 0; i < sk_X509_num(signers.get()); ++i) {
        const TrustResult result =
            CheckSigner(store.get(), sk_X509_value(signers.get(), i), certs.get(), when, policy);
        if (result != TrustResult::Trusted) return result;
    }
    return TrustResult::Trusted;
}

TrustResult VerifyFileSignature(intptr_t file, const std::wstring& path, const std::wstring& trustedRoots,
                                std::string* signer) {
    return VerifyFileSignature(file, path, ThreadSignaturePolicy(trustedRoots), signer);
}

// The path is unused; the descriptor alone supplies the bytes.
TrustResult VerifyFileSignature(intptr_t file, const std::wstring& /*path*/, const SignaturePolicy& policy,
                                std::string* signer) {
    if (signer != nullptr) signer->clear();
    const int fd = static_cast<int>(file);
    struct stat st {};
    // Only a regular file is read; a negative descriptor, a failed stat or another file type is
    // Unreadable.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return TrustResult::Unreadable;
    // An empty file cannot be mapped and has no trailer.
    if (st.st_size == 0) return TrustResult::NotSigned;
    const size_t size = static_cast<size_t>(st.st_size);
    // The whole file is mapped read-only for the byte check and unmapped whatever the result.
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) return TrustResult::Unreadable;
    const TrustResult result =
        VerifyAppendedSignature(static_cast<const uint8_t*>(view), size, policy, signer);
    ::munmap(view, size);
    return result;
}

}  // namespace platform
