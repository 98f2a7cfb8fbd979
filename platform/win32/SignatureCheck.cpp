#include "platform/SignatureCheck.h"

#include <windows.h>

// After windows.h, which they need.
#include <bcrypt.h>
#include <imagehlp.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AuthenticodeParts.h"
#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/InstallLog.h"
#include "platform/TextConv.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr uintmax_t kMaxRootsFile = 16u << 20;
constexpr DWORD kMaxSignature = 16u << 20;
constexpr char kAnyExtendedKeyUsage[] = "2.5.29.37.0";
constexpr char kNestedSignature[] = "1.3.6.1.4.1.311.2.4.1";
constexpr char kRfc3161Stamp[] = "1.3.6.1.4.1.311.3.3.1";
constexpr char kTimeStampingUsage[] = "1.3.6.1.5.5.7.3.8";
constexpr size_t kMaxNested = 8;
constexpr DWORD kHeadersRead = 64u << 10;
constexpr DWORD kRevocationTimeoutMs = 15000;

struct StoreClose {
    void operator()(HCERTSTORE store) const { ::CertCloseStore(store, 0); }
};
using Store = std::unique_ptr<void, StoreClose>;
struct MessageClose {
    void operator()(HCRYPTMSG message) const { ::CryptMsgClose(message); }
};
using Message = std::unique_ptr<void, MessageClose>;
struct CertFree {
    void operator()(PCCERT_CONTEXT cert) const { ::CertFreeCertificateContext(cert); }
};
using Cert = std::unique_ptr<const CERT_CONTEXT, CertFree>;
struct ChainFree {
    void operator()(PCCERT_CHAIN_CONTEXT chain) const { ::CertFreeCertificateChain(chain); }
};
using Chain = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree>;
struct EngineFree {
    void operator()(HCERTCHAINENGINE engine) const { ::CertFreeCertificateChainEngine(engine); }
};
using Engine = std::unique_ptr<void, EngineFree>;
struct LocalMemoryFree {
    void operator()(void* p) const { ::LocalFree(p); }
};

// Adds every PEM certificate of `text` to `store`; the number added.
size_t AddPemCertificates(HCERTSTORE store, const std::string& text) {
    static constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
    static constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
    size_t added = 0;
    for (size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at)) {
        const size_t end = text.find(kEnd, at);
        if (end == std::string::npos) break;
        const std::string block = text.substr(at, end + kEnd.size() - at);
        at = end + kEnd.size();
        DWORD size = 0;
        if (!::CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                                    nullptr, &size, nullptr, nullptr))
            continue;
        std::vector<BYTE> der(size);
        if (::CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                                   der.data(), &size, nullptr, nullptr) &&
            ::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                               CERT_STORE_ADD_USE_EXISTING, nullptr))
            ++added;
    }
    return added;
}

// The trusted roots: the PEM certificates of a file or of every file in a folder, or the
// system's root store. Null when none can be had.
// An elevated process takes the machine's store: the user's also holds roots that the unelevated
// user added.
Store LoadRoots(const std::wstring& trustedRoots, bool machine) {
    if (trustedRoots.empty())
        return Store(
            ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                            (machine ? CERT_SYSTEM_STORE_LOCAL_MACHINE : CERT_SYSTEM_STORE_CURRENT_USER) |
                                CERT_STORE_READONLY_FLAG,
                            L"ROOT"));
    Store store(::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
    const fs::path path = ToPath(trustedRoots);
    if (!store || path.empty()) return nullptr;
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec)) files.push_back(it->path());
        }
    } else {
        files.push_back(path);
    }
    size_t added = 0;
    for (const fs::path& file : files) {
        std::string text;
        if (ReadFileBytes(file, text, kMaxRootsFile)) added += AddPemCertificates(store.get(), text);
    }
    return added > 0 ? std::move(store) : nullptr;
}

// The length of the DER element at the start of `der` (tag, length and content); 0 when it does
// not fit or is no definite-length SEQUENCE.
size_t DerLength(const std::vector<BYTE>& der) {
    if (der.size() < 2 || der[0] != 0x30) return 0;
    size_t content = der[1];
    size_t header = 2;
    if (content & 0x80) {
        const size_t bytes = content & 0x7F;
        if (bytes == 0 || bytes > 4 || der.size() < 2 + bytes) return 0;
        content = 0;
        for (size_t i = 0; i < bytes; ++i) content = (content << 8) | der[2 + i];
        header += bytes;
    }
    return content <= der.size() - header ? header + content : 0;
}

// The DER of the file's first Authenticode entry (a PKCS#7 SignedData), read through `file`.
TrustResult ReadEmbeddedSignature(HANDLE file, std::vector<BYTE>& der) {
    DWORD count = 0;
    if (!::ImageEnumerateCertificates(file, CERT_SECTION_TYPE_ANY, &count, nullptr, 0) || count == 0)
        return TrustResult::NotSigned;
    DWORD size = 0;
    ::ImageGetCertificateData(file, 0, nullptr, &size);  // asks for the size
    const DWORD header = offsetof(WIN_CERTIFICATE, bCertificate);
    if (size <= header || size > kMaxSignature) return TrustResult::Malformed;
    std::vector<BYTE> buffer(size);
    auto* entry = reinterpret_cast<WIN_CERTIFICATE*>(buffer.data());
    if (!::ImageGetCertificateData(file, 0, entry, &size) || entry->dwLength <= header ||
        entry->dwLength > buffer.size() || entry->wCertificateType != WIN_CERT_TYPE_PKCS_SIGNED_DATA)
        return TrustResult::Malformed;
    der.assign(buffer.data() + header, buffer.data() + entry->dwLength);
    // The entry is padded to eight bytes; the decoder gets the DER alone.
    const size_t length = DerLength(der);
    if (length == 0) return TrustResult::Malformed;
    der.resize(length);
    return TrustResult::Trusted;
}

bool GetParam(HCRYPTMSG message, DWORD param, DWORD index, std::vector<BYTE>& out) {
    DWORD size = 0;
    if (!::CryptMsgGetParam(message, param, index, nullptr, &size) || size == 0) return false;
    out.resize(size);
    return ::CryptMsgGetParam(message, param, index, out.data(), &size) != FALSE;
}

bool IsStrongDigest(const char* oid) {
    return oid != nullptr &&
           (std::strcmp(oid, szOID_NIST_sha256) == 0 || std::strcmp(oid, szOID_NIST_sha384) == 0 ||
            std::strcmp(oid, szOID_NIST_sha512) == 0);
}

// The file's digest inside the signed content (SpcIndirectDataContent): its algorithm and value.
TrustResult ReadContentDigest(HCRYPTMSG message, std::string& algorithm, std::string& digest) {
    std::vector<BYTE> type;
    if (!GetParam(message, CMSG_INNER_CONTENT_TYPE_PARAM, 0, type)) return TrustResult::Malformed;
    type.push_back(0);
    if (std::strcmp(reinterpret_cast<const char*>(type.data()), SPC_INDIRECT_DATA_OBJID) != 0)
        return TrustResult::Malformed;
    std::vector<BYTE> content;
    if (!GetParam(message, CMSG_CONTENT_PARAM, 0, content)) return TrustResult::Malformed;
    void* decoded = nullptr;
    DWORD size = 0;
    if (!::CryptDecodeObjectEx(X509_ASN_ENCODING, SPC_INDIRECT_DATA_CONTENT_STRUCT, content.data(),
                               static_cast<DWORD>(content.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded,
                               &size))
        return TrustResult::Malformed;
    std::unique_ptr<void, LocalMemoryFree> owner(decoded);
    const auto* indirect = static_cast<const SPC_INDIRECT_DATA_CONTENT*>(decoded);
    if (indirect->DigestAlgorithm.pszObjId == nullptr) return TrustResult::Malformed;
    algorithm = indirect->DigestAlgorithm.pszObjId;
    digest.assign(reinterpret_cast<const char*>(indirect->Digest.pbData), indirect->Digest.cbData);
    return TrustResult::Trusted;
}

const wchar_t* BcryptAlgorithm(const std::string& oid) {
    if (oid == szOID_NIST_sha256) return BCRYPT_SHA256_ALGORITHM;
    if (oid == szOID_NIST_sha384) return BCRYPT_SHA384_ALGORITHM;
    if (oid == szOID_NIST_sha512) return BCRYPT_SHA512_ALGORITHM;
    if (oid == szOID_OIWSEC_sha1) return BCRYPT_SHA1_ALGORITHM;
    return nullptr;
}

// A running digest; Finish gives empty text when any step failed.
class CHasher {
public:
    explicit CHasher(const wchar_t* algorithm) {
        if (algorithm == nullptr || ::BCryptOpenAlgorithmProvider(&m_alg, algorithm, nullptr, 0) != 0) {
            m_alg = nullptr;
            return;
        }
        if (::BCryptCreateHash(m_alg, &m_hash, nullptr, 0, nullptr, 0, 0) != 0) m_hash = nullptr;
    }
    ~CHasher() {
        if (m_hash != nullptr) ::BCryptDestroyHash(m_hash);
        if (m_alg != nullptr) ::BCryptCloseAlgorithmProvider(m_alg, 0);
    }
    CHasher(const CHasher&) = delete;
    CHasher& operator=(const CHasher&) = delete;
    void Add(const void* data, size_t size) {
        if (m_hash == nullptr || size > ULONG_MAX ||
            ::BCryptHashData(m_hash, static_cast<PUCHAR>(const_cast<void*>(data)), static_cast<ULONG>(size),
                             0) != 0)
            m_bFailed = true;
    }
    std::string Finish() {
        DWORD length = 0;
        ULONG got = 0;
        if (m_hash == nullptr || m_bFailed ||
            ::BCryptGetProperty(m_alg, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length), sizeof length,
                                &got, 0) != 0)
            return {};
        std::string out(length, '\0');
        if (::BCryptFinishHash(m_hash, reinterpret_cast<PUCHAR>(out.data()), length, 0) != 0) return {};
        return out;
    }

private:
    BCRYPT_ALG_HANDLE m_alg = nullptr;
    BCRYPT_HASH_HANDLE m_hash = nullptr;
    bool m_bFailed = false;
};

bool ReadAt(HANDLE file, uint64_t offset, void* buffer, DWORD size, DWORD& got) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    got = 0;
    return ::ReadFile(file, buffer, size, &got, &at) != FALSE;
}

// The file's Authenticode digest with `algorithm` (an OID), read through the held handle; empty
// when the file is no PE image with its certificate table at the end, or on a read error.
std::string FileDigest(HANDLE file, uint64_t fileSize, const std::string& algorithm) {
    std::vector<BYTE> headers(static_cast<size_t>(fileSize < kHeadersRead ? fileSize : kHeadersRead));
    DWORD got = 0;
    ByteRanges ranges;
    if (!ReadAt(file, 0, headers.data(), static_cast<DWORD>(headers.size()), got) || got != headers.size() ||
        !AuthenticodeDigestRanges(headers.data(), headers.size(), fileSize, ranges))
        return {};
    CHasher hasher(BcryptAlgorithm(algorithm));
    std::vector<BYTE> buffer(1 << 20);
    for (const auto& [begin, end] : ranges) {
        for (uint64_t at = begin; at < end;) {
            const DWORD want = static_cast<DWORD>(end - at < buffer.size() ? end - at : buffer.size());
            if (!ReadAt(file, at, buffer.data(), want, got) || got != want) return {};
            hasher.Add(buffer.data(), got);
            at += got;
        }
    }
    return hasher.Finish();
}

// The common name of the certificate, else its whole subject.
std::string CertificateName(PCCERT_CONTEXT cert) {
    wchar_t name[256] = {};
    if (::CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), name, 256) >
        1)
        return WideToUtf8(name);
    if (::CertNameToStrW(X509_ASN_ENCODING, &cert->pCertInfo->Subject, CERT_X500_NAME_STR, name, 256) > 1)
        return WideToUtf8(name);
    return {};
}

// The common name of the certificate's subject or issuer, exactly; empty when it has none.
std::string CommonNameOf(PCCERT_CONTEXT cert, bool issuer) {
    wchar_t name[512] = {};
    if (::CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, issuer ? CERT_NAME_ISSUER_FLAG : 0,
                             const_cast<char*>(szOID_COMMON_NAME), name, 512) <= 1)
        return {};
    return WideToUtf8(name);
}

// SHA-256 of the certificate's SubjectPublicKeyInfo (DER); empty on failure.
std::string KeySha256(PCCERT_CONTEXT cert) {
    DWORD size = 0;
    if (!::CryptEncodeObject(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, &cert->pCertInfo->SubjectPublicKeyInfo,
                             nullptr, &size))
        return {};
    std::vector<BYTE> der(size);
    if (!::CryptEncodeObject(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, &cert->pCertInfo->SubjectPublicKeyInfo,
                             der.data(), &size))
        return {};
    CHasher hasher(BCRYPT_SHA256_ALGORITHM);
    hasher.Add(der.data(), size);
    return hasher.Finish();
}

// WinVerifyTrust on the held file: no UI; revocation of the whole chain, network allowed.
LONG WinVerifyTrustOnHandle(HANDLE file, const std::wstring& path, bool revocation) {
    WINTRUST_FILE_INFO info{};
    info.cbStruct = sizeof info;
    info.pcwszFilePath = path.c_str();
    info.hFile = file;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = revocation ? WTD_REVOKE_WHOLECHAIN : WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &info;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = revocation ? WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT : WTD_REVOCATION_CHECK_NONE;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return status;
}

// What WinVerifyTrust's answer says about the file and its signature. Its view of the chain is
// left to CheckChain (Windows refuses a root that only our trusted roots name, Wine accepts any
// CA), so those answers let the check go on. False when it goes on.
bool RefusedByWinVerifyTrust(LONG status, TrustResult& result) {
    switch (static_cast<HRESULT>(status)) {
        case ERROR_SUCCESS:
        case CERT_E_UNTRUSTEDROOT:
        case CERT_E_UNTRUSTEDTESTROOT:
        case CERT_E_UNTRUSTEDCA:
        case CERT_E_CHAINING:
        case CERT_E_EXPIRED:
        case CERT_E_VALIDITYPERIODNESTING:
        case CERT_E_WRONG_USAGE:
        case CERT_E_PURPOSE:
        case CERT_E_ROLE:
        case TRUST_E_BASIC_CONSTRAINTS:
        case TRUST_E_CERT_SIGNATURE:
        case CERT_E_REVOCATION_FAILURE:
        case CRYPT_E_NO_REVOCATION_CHECK:
        case CRYPT_E_REVOCATION_OFFLINE:
            return false;
        case TRUST_E_NOSIGNATURE:
        case TRUST_E_SUBJECT_FORM_UNKNOWN:
        case TRUST_E_PROVIDER_UNKNOWN:
            result = TrustResult::NotSigned;
            return true;
        case TRUST_E_EXPLICIT_DISTRUST:
            result = TrustResult::UntrustedSigner;
            return true;
        case CERT_E_REVOKED:  // revoked is revoked, whoever finds out
            result = TrustResult::Revoked;
            return true;
        default:  // the digest does not match (TRUST_E_BAD_DIGEST), or anything unforeseen
            result = TrustResult::BadSignature;
            return true;
    }
}

// The certificate allows code signing: the leaf by its extended key usage (required) and its key
// usage (when given), a CA by not limiting its extended key usage to something else.
bool AllowsUsage(PCCERT_CONTEXT cert, bool leaf, const char* wanted) {
    const CERT_INFO* info = cert->pCertInfo;
    const bool hasEku =
        ::CertFindExtension(szOID_ENHANCED_KEY_USAGE, info->cExtension, info->rgExtension) != nullptr;
    bool codeSigning = false;
    bool any = false;
    if (hasEku) {
        DWORD size = 0;
        if (!::CertGetEnhancedKeyUsage(cert, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, nullptr, &size))
            return false;
        std::vector<BYTE> buffer(size);
        auto* usage = reinterpret_cast<CERT_ENHKEY_USAGE*>(buffer.data());
        if (!::CertGetEnhancedKeyUsage(cert, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, usage, &size))
            return false;
        for (DWORD i = 0; i < usage->cUsageIdentifier; ++i) {
            const char* oid = usage->rgpszUsageIdentifier[i];
            codeSigning = codeSigning || std::strcmp(oid, wanted) == 0;
            any = any || std::strcmp(oid, kAnyExtendedKeyUsage) == 0;
        }
    }
    if (!leaf) return !hasEku || codeSigning || any;
    if (!codeSigning) return false;
    BYTE keyUsage[2] = {};
    if (::CertGetIntendedKeyUsage(X509_ASN_ENCODING, const_cast<CERT_INFO*>(info), keyUsage, sizeof keyUsage))
        return (keyUsage[0] & CERT_DIGITAL_SIGNATURE_KEY_USAGE) != 0;
    return true;  // no key usage extension: not limited
}

struct ChainRequest {
    PCCERT_CONTEXT cert = nullptr;
    HCERTSTORE carried = nullptr;  // the certificates the signature carries
    HCERTSTORE roots = nullptr;
    bool machine = false;            // the machine's stores for the intermediates, not the user's
    const FILETIME* when = nullptr;  // null: now
    const char* usage = szOID_PKIX_KP_CODE_SIGNING;
};

using ChainPtr = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree>;

// The chain, built from the certificates the signature carries up to one of `roots`. crypt32
// builds and judges it; the rules that decide are also checked here on the chain it built, so
// that a lenient chain engine (Wine's) cannot let an outsider through.
TrustResult CheckChain(const ChainRequest& request, ChainPtr& out) {
    // The roots are exactly the store the check trusts, the system's too: Wine's default engine
    // does not see roots added to a system store, and Windows' would also reach for roots it
    // downloads on demand.
    CERT_CHAIN_ENGINE_CONFIG config{};
    config.cbSize = sizeof config;
    config.hExclusiveRoot = request.roots;
    config.dwFlags = request.machine ? CERT_CHAIN_USE_LOCAL_MACHINE_STORE : 0;
    HCERTCHAINENGINE made = nullptr;
    if (!::CertCreateCertificateChainEngine(&config, &made)) return TrustResult::UntrustedSigner;
    const Engine engine(made);
    LPSTR usages[] = {const_cast<LPSTR>(request.usage)};
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT built = nullptr;
    if (!::CertGetCertificateChain(made, request.cert, const_cast<FILETIME*>(request.when), request.carried,
                                   &para, 0, nullptr, &built))
        return TrustResult::UntrustedSigner;
    out.reset(built);
    const CERT_CHAIN_CONTEXT* chain = built;
    if (chain->cChain != 1 || chain->rgpChain[0]->cElement == 0) return TrustResult::UntrustedSigner;
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    const DWORD count = simple->cElement;

    // Revocation is checked apart (CheckRevocation), and time nesting is no rule of ours.
    const DWORD errors = chain->TrustStatus.dwErrorStatus &
                         ~(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION |
                           CERT_TRUST_IS_NOT_TIME_NESTED);
    const DWORD timeErrors = CERT_TRUST_IS_NOT_TIME_VALID;
    const DWORD usageErrors = CERT_TRUST_IS_NOT_VALID_FOR_USAGE;
    if (errors & CERT_TRUST_IS_REVOKED) return TrustResult::Revoked;
    if (errors & ~(timeErrors | usageErrors)) return TrustResult::UntrustedSigner;
    const Cert top(::CertFindCertificateInStore(request.roots, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING,
                                                simple->rgpElement[count - 1]->pCertContext, nullptr));
    if (!top) return TrustResult::UntrustedSigner;
    for (DWORD i = 0; i + 1 < count; ++i) {
        if (!::CryptVerifyCertificateSignatureEx(
                0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_CERT,
                const_cast<CERT_CONTEXT*>(simple->rgpElement[i]->pCertContext),
                CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT,
                const_cast<CERT_CONTEXT*>(simple->rgpElement[i + 1]->pCertContext), 0, nullptr))
            return TrustResult::UntrustedSigner;
    }
    if (errors & timeErrors) return TrustResult::Expired;
    for (DWORD i = 0; i < count; ++i) {
        if (::CertVerifyTimeValidity(const_cast<FILETIME*>(request.when),
                                     simple->rgpElement[i]->pCertContext->pCertInfo) != 0)
            return TrustResult::Expired;
    }
    if (errors & usageErrors) return TrustResult::NotForCodeSigning;
    for (DWORD i = 0; i < count; ++i) {
        if (!AllowsUsage(simple->rgpElement[i]->pCertContext, i == 0, request.usage))
            return TrustResult::NotForCodeSigning;
    }
    return TrustResult::Trusted;
}

// The http addresses of the certificate's CRL distribution points.
std::vector<std::wstring> CrlAddresses(PCCERT_CONTEXT cert) {
    std::vector<std::wstring> urls;
    const CERT_EXTENSION* extension =
        ::CertFindExtension(szOID_CRL_DIST_POINTS, cert->pCertInfo->cExtension, cert->pCertInfo->rgExtension);
    void* decoded = nullptr;
    DWORD size = 0;
    if (extension == nullptr ||
        !::CryptDecodeObjectEx(X509_ASN_ENCODING, X509_CRL_DIST_POINTS, extension->Value.pbData,
                               extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded, &size))
        return urls;
    std::unique_ptr<void, LocalMemoryFree> owner(decoded);
    const auto* points = static_cast<const CRL_DIST_POINTS_INFO*>(decoded);
    for (DWORD i = 0; i < points->cDistPoint; ++i) {
        const CRL_DIST_POINT_NAME& name = points->rgDistPoint[i].DistPointName;
        if (name.dwDistPointNameChoice != CRL_DIST_POINT_FULL_NAME) continue;
        for (DWORD j = 0; j < name.FullName.cAltEntry; ++j) {
            const CERT_ALT_NAME_ENTRY& entry = name.FullName.rgAltEntry[j];
            if (entry.dwAltNameChoice != CERT_ALT_NAME_URL || entry.pwszURL == nullptr) continue;
            const std::wstring url = entry.pwszURL;
            if (url.compare(0, 7, L"http://") == 0) urls.push_back(url);
        }
    }
    return urls;
}

struct CrlFree {
    void operator()(PCCRL_CONTEXT crl) const { ::CertFreeCRLContext(crl); }
};

enum class Revocation { Good, Revoked, Unknown };

// The certificate against its issuer's current list, fetched from the network (not from a cache:
// Wine's cached lists were seen to clear revoked certificates). Good when it names no list.
Revocation CheckCrl(PCCERT_CONTEXT cert, PCCERT_CONTEXT issuer, std::string& reason) {
    const std::vector<std::wstring> urls = CrlAddresses(cert);
    if (urls.empty()) return Revocation::Good;
    for (const std::wstring& url : urls) {
        void* object = nullptr;
        if (!::CryptRetrieveObjectByUrlW(url.c_str(), CONTEXT_OID_CRL, CRYPT_WIRE_ONLY_RETRIEVAL,
                                         kRevocationTimeoutMs, &object, nullptr, nullptr, nullptr, nullptr)) {
            reason = "no revocation list from " + WideToUtf8(url);
            continue;
        }
        const std::unique_ptr<const CRL_CONTEXT, CrlFree> crl(static_cast<PCCRL_CONTEXT>(object));
        if (!::CertCompareCertificateName(X509_ASN_ENCODING, &crl->pCrlInfo->Issuer,
                                          &issuer->pCertInfo->Subject) ||
            !::CryptVerifyCertificateSignatureEx(
                0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_CRL, const_cast<CRL_CONTEXT*>(crl.get()),
                CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT, const_cast<CERT_CONTEXT*>(issuer), 0, nullptr)) {
            reason = "revocation list from " + WideToUtf8(url) + " not signed by the issuer";
            continue;
        }
        if (::CertVerifyCRLTimeValidity(nullptr, crl->pCrlInfo) != 0) {
            reason = "revocation list from " + WideToUtf8(url) + " out of date";
            continue;
        }
        PCRL_ENTRY entry = nullptr;
        if (!::CertFindCertificateInCRL(cert, crl.get(), 0, nullptr, &entry)) {
            reason = "revocation list from " + WideToUtf8(url) + " unreadable";
            continue;
        }
        return entry != nullptr ? Revocation::Revoked : Revocation::Good;
    }
    return Revocation::Unknown;
}

// Each certificate below the root that names a revocation list, against its issuer's list.
// Revoked always fails; a list that cannot be had follows the policy.
TrustResult CheckRevocation(const CERT_CHAIN_CONTEXT* chain, const SignaturePolicy& policy) {
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    for (DWORD i = 0; i + 1 < simple->cElement; ++i) {
        PCCERT_CONTEXT cert = simple->rgpElement[i]->pCertContext;
        std::string reason;
        switch (CheckCrl(cert, simple->rgpElement[i + 1]->pCertContext, reason)) {
            case Revocation::Good:
                break;
            case Revocation::Revoked:
                return TrustResult::Revoked;
            case Revocation::Unknown:
                if (UnknownRevocationVerdict(policy, CommonNameOf(cert, false), reason) !=
                    TrustResult::Trusted)
                    return TrustResult::RevocationUnknown;
                break;
        }
    }
    return TrustResult::Trusted;
}

FILETIME UnixToFileTime(int64_t seconds) {
    const uint64_t ticks = static_cast<uint64_t>(seconds + 11644473600LL) * 10000000ULL;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

Message DecodeMessage(const BYTE* der, DWORD size) {
    Message message(::CryptMsgOpenToDecode(kEncoding, 0, 0, 0, nullptr, nullptr));
    if (!message || !::CryptMsgUpdate(message.get(), der, size, TRUE)) return nullptr;
    DWORD type = 0;
    DWORD typeSize = sizeof type;
    if (!::CryptMsgGetParam(message.get(), CMSG_TYPE_PARAM, 0, &type, &typeSize) || type != CMSG_SIGNED)
        return nullptr;
    return message;
}

// The values of the signer's unsigned attribute `oid`, each as DER.
std::vector<std::vector<BYTE>> UnsignedAttribute(HCRYPTMSG message, DWORD signer, const char* oid) {
    std::vector<std::vector<BYTE>> values;
    std::vector<BYTE> buffer;
    if (!GetParam(message, CMSG_SIGNER_UNAUTH_ATTR_PARAM, signer, buffer)) return values;
    const auto* attributes = reinterpret_cast<const CRYPT_ATTRIBUTES*>(buffer.data());
    for (DWORD i = 0; i < attributes->cAttr; ++i) {
        const CRYPT_ATTRIBUTE& attribute = attributes->rgAttr[i];
        if (attribute.pszObjId == nullptr || std::strcmp(attribute.pszObjId, oid) != 0) continue;
        for (DWORD j = 0; j < attribute.cValue; ++j)
            values.emplace_back(attribute.rgValue[j].pbData,
                                attribute.rgValue[j].pbData + attribute.rgValue[j].cbData);
    }
    return values;
}

// The signer certificate of signer `index`, from the certificates the message carries.
Cert SignerCertificate(HCRYPTMSG message, HCERTSTORE carried, DWORD index, std::string* hashOid) {
    std::vector<BYTE> buffer;
    if (!GetParam(message, CMSG_SIGNER_INFO_PARAM, index, buffer)) return nullptr;
    const auto* info = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());
    if (hashOid != nullptr)
        *hashOid = info->HashAlgorithm.pszObjId != nullptr ? info->HashAlgorithm.pszObjId : "";
    CERT_INFO id{};
    id.Issuer = info->Issuer;
    id.SerialNumber = info->SerialNumber;
    return Cert(::CertGetSubjectCertificateFromStore(carried, kEncoding, &id));
}

bool VerifySigner(HCRYPTMSG message, DWORD index, PCCERT_CONTEXT cert) {
    CMSG_CTRL_VERIFY_SIGNATURE_EX_PARA verify{};
    verify.cbSize = sizeof verify;
    verify.dwSignerIndex = index;
    verify.dwSignerType = CMSG_VERIFY_SIGNER_CERT;
    verify.pvSigner = const_cast<CERT_CONTEXT*>(cert);
    return ::CryptMsgControl(message, 0, CMSG_CTRL_VERIFY_SIGNATURE_EX, &verify) != FALSE;
}

const wchar_t* ImprintAlgorithm(ImprintDigest digest) {
    switch (digest) {
        case ImprintDigest::Sha256:
            return BCRYPT_SHA256_ALGORITHM;
        case ImprintDigest::Sha384:
            return BCRYPT_SHA384_ALGORITHM;
        case ImprintDigest::Sha512:
            return BCRYPT_SHA512_ALGORITHM;
        default:
            return nullptr;  // SHA-1 and others do not count
    }
}

// The time of the signer's RFC 3161 time stamp, when it is one over this signer's signature,
// signed with SHA-256 or stronger by a time-stamping authority under the roots; 0 otherwise.
int64_t TimeStampTime(HCRYPTMSG message, DWORD signer, HCERTSTORE roots, const SignaturePolicy& policy) {
    // The signer's signature value (crypt32 gives it as encoded; Wine has no CMSG_ENCRYPTED_DIGEST).
    std::vector<BYTE> buffer;
    std::vector<BYTE> signature;
    if (GetParam(message, CMSG_SIGNER_INFO_PARAM, signer, buffer)) {
        const auto* info = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());
        signature.assign(info->EncryptedHash.pbData, info->EncryptedHash.pbData + info->EncryptedHash.cbData);
    }
    if (signature.empty()) return 0;
    for (const std::vector<BYTE>& value : UnsignedAttribute(message, signer, kRfc3161Stamp)) {
        const Message token = DecodeMessage(value.data(), static_cast<DWORD>(value.size()));
        std::vector<BYTE> content;
        if (!token || !GetParam(token.get(), CMSG_CONTENT_PARAM, 0, content)) continue;
        // The encapsulated TSTInfo, with or without its OCTET STRING wrapper.
        size_t skip = 0;
        if (content.size() > 2 && content[0] == 0x04) {
            const size_t lengthBytes = (content[1] & 0x80) ? (content[1] & 0x7F) : 0;
            skip = 2 + lengthBytes;
            if (skip >= content.size()) continue;
        }
        TstInfo info;
        if (!ParseTstInfo(content.data() + skip, content.size() - skip, info)) continue;
        CHasher hasher(ImprintAlgorithm(info.digest));
        hasher.Add(signature.data(), signature.size());
        const std::string imprint = hasher.Finish();
        if (imprint.empty() || imprint != info.imprint) continue;
        const Store carried(::CertOpenStore(CERT_STORE_PROV_MSG, kEncoding, 0, 0, token.get()));
        std::string hashOid;
        const Cert tsa = carried ? SignerCertificate(token.get(), carried.get(), 0, &hashOid) : nullptr;
        if (!tsa || !IsStrongDigest(hashOid.c_str()) || !VerifySigner(token.get(), 0, tsa.get())) continue;
        ChainRequest request;
        request.cert = tsa.get();
        request.carried = carried.get();
        request.roots = roots;
        request.machine = policy.useMachineStores;
        request.usage = kTimeStampingUsage;
        ChainPtr chain;
        if (CheckChain(request, chain) == TrustResult::Trusted) return info.time;
    }
    return 0;
}

// One signature of the file (the primary or a nested one), under every rule of the policy.
TrustResult CheckSignature(HANDLE file, uint64_t fileSize, HCRYPTMSG message, HCERTSTORE roots,
                           const SignaturePolicy& policy, std::string& signerName) {
    DWORD signers = 0;
    DWORD signersSize = sizeof signers;
    if (!::CryptMsgGetParam(message, CMSG_SIGNER_COUNT_PARAM, 0, &signers, &signersSize) || signers != 1)
        return TrustResult::Malformed;
    const Store carried(::CertOpenStore(CERT_STORE_PROV_MSG, kEncoding, 0, 0, message));
    if (!carried) return TrustResult::Malformed;
    std::string hashOid;
    const Cert cert = SignerCertificate(message, carried.get(), 0, &hashOid);
    if (cert) signerName = CertificateName(cert.get());
    if (!cert) return TrustResult::UntrustedSigner;
    std::string digestOid;
    std::string digest;
    if (const TrustResult read = ReadContentDigest(message, digestOid, digest); read != TrustResult::Trusted)
        return read;
    if (!IsStrongDigest(hashOid.c_str()) || !IsStrongDigest(digestOid.c_str()))
        return TrustResult::WeakDigest;
    const std::string actual = FileDigest(file, fileSize, digestOid);
    if (actual.empty() || actual != digest) return TrustResult::BadSignature;
    if (!VerifySigner(message, 0, cert.get())) return TrustResult::BadSignature;

    const int64_t stamped = TimeStampTime(message, 0, roots, policy);
    const FILETIME when = UnixToFileTime(stamped);
    if (stamped != 0)
        LogEventF("signature", "checked at the time stamp's time %lld", static_cast<long long>(stamped));
    ChainRequest request;
    request.cert = cert.get();
    request.carried = carried.get();
    request.roots = roots;
    request.machine = policy.useMachineStores;
    request.when = stamped != 0 ? &when : nullptr;
    ChainPtr chain;
    if (const TrustResult result = CheckChain(request, chain); result != TrustResult::Trusted) return result;
    if (!policy.pins.empty() &&
        !MatchesPublisherPins(policy.pins, KeySha256(cert.get()), CommonNameOf(cert.get(), false),
                              CommonNameOf(cert.get(), true)))
        return TrustResult::WrongPublisher;
    return policy.checkRevocation ? CheckRevocation(chain.get(), policy) : TrustResult::Trusted;
}

// How far a refused signature got: a weak digest not at all, a signature that does not verify or
// does not reach a trusted root some way, a trusted chain (wrong publisher, revoked, expired) the
// furthest.
int Reach(TrustResult result) {
    switch (result) {
        case TrustResult::WeakDigest:
            return 0;
        case TrustResult::Malformed:
        case TrustResult::BadSignature:
        case TrustResult::UntrustedSigner:
            return 1;
        default:
            return 2;
    }
}

// Of several refusals the one to tell: the signature that got furthest, so a strong signature's
// reason comes before "weak digest", and a trusted chain's before "untrusted root".
bool MoreTelling(TrustResult candidate, TrustResult current) {
    return Reach(candidate) > Reach(current);
}

}  // namespace

TrustResult VerifyFileSignature(intptr_t file, const std::wstring& path, const std::wstring& trustedRoots,
                                std::string* signer) {
    return VerifyFileSignature(file, path, ThreadSignaturePolicy(trustedRoots), signer);
}

// In the order of the Linux check: the signature's form, the roots, the bytes against the
// signature (WinVerifyTrust for the primary one, then our own digest of the file for each), each
// signature's chain, publisher and revocation. The first signature that passes decides.
TrustResult VerifyFileSignature(intptr_t file, const std::wstring& path, const SignaturePolicy& policy,
                                std::string* signer) {
    if (signer != nullptr) signer->clear();
    const HANDLE handle = reinterpret_cast<HANDLE>(file);
    LARGE_INTEGER size{};
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || path.empty() ||
        !::GetFileSizeEx(handle, &size))
        return TrustResult::Unreadable;
    if (size.QuadPart == 0) return TrustResult::NotSigned;

    std::vector<BYTE> der;
    if (const TrustResult read = ReadEmbeddedSignature(handle, der); read != TrustResult::Trusted)
        return read;
    const Message primary = DecodeMessage(der.data(), static_cast<DWORD>(der.size()));
    if (!primary) return TrustResult::Malformed;
    std::vector<Message> messages;
    for (const std::vector<BYTE>& nested : UnsignedAttribute(primary.get(), 0, kNestedSignature)) {
        if (messages.size() >= kMaxNested) break;
        Message message = DecodeMessage(nested.data(), static_cast<DWORD>(nested.size()));
        if (message) messages.push_back(std::move(message));
    }

    const Store roots = LoadRoots(policy.roots, policy.useMachineStores);
    if (!roots) return TrustResult::NoTrustedRoots;
    TrustResult refused = TrustResult::BadSignature;
    if (RefusedByWinVerifyTrust(WinVerifyTrustOnHandle(handle, path, policy.checkRevocation), refused))
        return refused;

    const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
    std::string primaryName;
    TrustResult result = CheckSignature(handle, fileSize, primary.get(), roots.get(), policy, primaryName);
    if (signer != nullptr) *signer = primaryName;
    for (size_t i = 0; result != TrustResult::Trusted && i < messages.size(); ++i) {
        std::string name;
        const TrustResult nested =
            CheckSignature(handle, fileSize, messages[i].get(), roots.get(), policy, name);
        if (nested == TrustResult::Trusted && signer != nullptr) *signer = name;
        if (nested == TrustResult::Trusted || MoreTelling(nested, result)) result = nested;
    }
    return result;
}

}  // namespace platform
