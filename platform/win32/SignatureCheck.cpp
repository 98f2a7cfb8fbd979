#include "platform/SignatureCheck.h"

#include <windows.h>

// After windows.h, which they need.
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

#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/TextConv.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr uintmax_t kMaxRootsFile = 16u << 20;
constexpr DWORD kMaxSignature = 16u << 20;
constexpr char kAnyExtendedKeyUsage[] = "2.5.29.37.0";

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
Store LoadRoots(const std::wstring& trustedRoots) {
    if (trustedRoots.empty())
        return Store(::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                     CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG, L"ROOT"));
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

// The file's digest inside the signed content (SpcIndirectDataContent) must be strong as well:
// a SHA-1 file digest signed with SHA-256 is still a SHA-1 check of the program.
TrustResult CheckContentDigest(HCRYPTMSG message) {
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
    return IsStrongDigest(indirect->DigestAlgorithm.pszObjId) ? TrustResult::Trusted
                                                              : TrustResult::BadSignature;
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

// WinVerifyTrust on the held file: no UI, no revocation look-ups, no network.
LONG WinVerifyTrustOnHandle(HANDLE file, const std::wstring& path) {
    WINTRUST_FILE_INFO info{};
    info.cbStruct = sizeof info;
    info.pcwszFilePath = path.c_str();
    info.hFile = file;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &info;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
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
        default:  // the digest does not match (TRUST_E_BAD_DIGEST), or anything unforeseen
            result = TrustResult::BadSignature;
            return true;
    }
}

// The certificate allows code signing: the leaf by its extended key usage (required) and its key
// usage (when given), a CA by not limiting its extended key usage to something else.
bool AllowsCodeSigning(PCCERT_CONTEXT cert, bool leaf) {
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
            codeSigning = codeSigning || std::strcmp(oid, szOID_PKIX_KP_CODE_SIGNING) == 0;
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

// The signer's chain, built from the certificates the signature carries up to one of `roots`.
// crypt32 builds and judges it; the rules that decide are also checked here on the chain it
// built, so that a lenient chain engine (Wine's) cannot let an outsider through.
TrustResult CheckChain(PCCERT_CONTEXT signer, HCERTSTORE carried, HCERTSTORE roots, bool ownRoots) {
    Engine engine;
    if (ownRoots) {
        CERT_CHAIN_ENGINE_CONFIG config{};
        config.cbSize = sizeof config;
        config.hExclusiveRoot = roots;
        // Nothing of our own roots' chains is on the network.
        config.dwFlags = CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL;
        HCERTCHAINENGINE made = nullptr;
        if (!::CertCreateCertificateChainEngine(&config, &made)) return TrustResult::UntrustedSigner;
        engine.reset(made);
    }
    LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_CODE_SIGNING)};
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT built = nullptr;
    if (!::CertGetCertificateChain(static_cast<HCERTCHAINENGINE>(engine.get()), signer, nullptr, carried,
                                   &para, 0, nullptr, &built))
        return TrustResult::UntrustedSigner;
    const Chain chain(built);
    if (chain->cChain != 1 || chain->rgpChain[0]->cElement == 0) return TrustResult::UntrustedSigner;
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    const DWORD count = simple->cElement;

    // Revocation is not asked for, and time nesting is no rule of ours.
    const DWORD errors = chain->TrustStatus.dwErrorStatus &
                         ~(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION |
                           CERT_TRUST_IS_NOT_TIME_NESTED);
    const DWORD timeErrors = CERT_TRUST_IS_NOT_TIME_VALID;
    const DWORD usageErrors = CERT_TRUST_IS_NOT_VALID_FOR_USAGE;
    if (errors & ~(timeErrors | usageErrors)) return TrustResult::UntrustedSigner;
    const Cert top(::CertFindCertificateInStore(roots, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING,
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
        if (::CertVerifyTimeValidity(nullptr, simple->rgpElement[i]->pCertContext->pCertInfo) != 0)
            return TrustResult::Expired;
    }
    if (errors & usageErrors) return TrustResult::NotForCodeSigning;
    for (DWORD i = 0; i < count; ++i) {
        if (!AllowsCodeSigning(simple->rgpElement[i]->pCertContext, i == 0))
            return TrustResult::NotForCodeSigning;
    }
    return TrustResult::Trusted;
}

}  // namespace

// In the order of the Linux check: the signature's form and digests, the roots, the bytes against
// the signature (WinVerifyTrust, then each signer's signature once more), each signer's chain.
TrustResult VerifyFileSignature(intptr_t file, const std::wstring& path, const std::wstring& trustedRoots,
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
    const Message message(::CryptMsgOpenToDecode(kEncoding, 0, 0, 0, nullptr, nullptr));
    if (!message || !::CryptMsgUpdate(message.get(), der.data(), static_cast<DWORD>(der.size()), TRUE))
        return TrustResult::Malformed;
    DWORD type = 0;
    DWORD typeSize = sizeof type;
    DWORD signers = 0;
    DWORD signersSize = sizeof signers;
    if (!::CryptMsgGetParam(message.get(), CMSG_TYPE_PARAM, 0, &type, &typeSize) || type != CMSG_SIGNED ||
        !::CryptMsgGetParam(message.get(), CMSG_SIGNER_COUNT_PARAM, 0, &signers, &signersSize) ||
        signers == 0)
        return TrustResult::Malformed;
    const Store carried(::CertOpenStore(CERT_STORE_PROV_MSG, kEncoding, 0, 0, message.get()));
    if (!carried) return TrustResult::Malformed;

    // Each signer's certificate, as the signature names it.
    std::vector<Cert> certs;
    for (DWORD i = 0; i < signers; ++i) {
        std::vector<BYTE> buffer;
        if (!GetParam(message.get(), CMSG_SIGNER_INFO_PARAM, i, buffer)) return TrustResult::Malformed;
        const auto* info = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());
        CERT_INFO id{};
        id.Issuer = info->Issuer;
        id.SerialNumber = info->SerialNumber;
        Cert cert(::CertGetSubjectCertificateFromStore(carried.get(), kEncoding, &id));
        if (i == 0 && cert && signer != nullptr) *signer = CertificateName(cert.get());
        if (!cert) return TrustResult::UntrustedSigner;
        if (!IsStrongDigest(info->HashAlgorithm.pszObjId)) return TrustResult::BadSignature;
        certs.push_back(std::move(cert));
    }
    if (const TrustResult digest = CheckContentDigest(message.get()); digest != TrustResult::Trusted)
        return digest;

    const Store roots = LoadRoots(trustedRoots);
    if (!roots) return TrustResult::NoTrustedRoots;
    TrustResult refused = TrustResult::BadSignature;
    if (RefusedByWinVerifyTrust(WinVerifyTrustOnHandle(handle, path), refused)) return refused;
    for (DWORD i = 0; i < signers; ++i) {
        CMSG_CTRL_VERIFY_SIGNATURE_EX_PARA verify{};
        verify.cbSize = sizeof verify;
        verify.dwSignerIndex = i;
        verify.dwSignerType = CMSG_VERIFY_SIGNER_CERT;
        verify.pvSigner = const_cast<CERT_CONTEXT*>(certs[i].get());
        if (!::CryptMsgControl(message.get(), 0, CMSG_CTRL_VERIFY_SIGNATURE_EX, &verify))
            return TrustResult::BadSignature;
        const TrustResult chain =
            CheckChain(certs[i].get(), carried.get(), roots.get(), !trustedRoots.empty());
        if (chain != TrustResult::Trusted) return chain;
    }
    return TrustResult::Trusted;
}

}  // namespace platform
