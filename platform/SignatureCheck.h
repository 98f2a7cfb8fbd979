#pragma once
// The signature of a setup program, in each platform's own form.
//
// Windows: Authenticode, embedded in the program file. WinVerifyTrust checks the digest of the
// file against its signature; our own check of the signer's chain (crypt32) decides whom to
// trust. WinVerifyTrust alone would not do: Wine's accepts a valid signature from any CA, and
// Windows' own refuses a root that only our trusted roots name.
//
// Linux: a CMS (PKCS#7) signature over every byte before it, appended to the file together with
// a fixed trailer, the way Linux kernel modules carry theirs:
//
//   [program bytes][DER signature][DER time-stamp token, optional][12-byte info][kSignatureMagic]
//
// The info block holds five zero bytes except the third (2: a PKCS#7 signature), the time-stamp
// token's length as a 24-bit big-endian number (0: none, as in files signed before time stamps),
// then the signature's length as a 32-bit big-endian number. The token is an RFC 3161 token whose
// message imprint is the digest of the DER signature. scripts/sign-setup.sh writes this layout;
// the signature must be detached.
//
// On both, a signature is good when it uses SHA-256 or stronger, matches the program bytes, and
// its signer's certificate chains to a trusted root, is meant for code signing (extended key usage
// "code signing", and "digital signature" when a key usage is given; a certificate of the chain
// that limits its extended key usage must allow code signing too), matches the policy's publisher
// pins, is not revoked (CRLs from each certificate's distribution points, fetched over HTTP), and
// is within its validity period at the time of a valid time stamp from a time-stamping authority
// under the trusted roots, else now. On Windows every signature of the file counts, nested ones
// included, and one that passes is enough; the first failure's rule is reported otherwise.
// Thread-safe; blocks while revocation lists are fetched (seconds at most per list).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/SignaturePolicy.h"

namespace platform {

inline constexpr char kSignatureMagic[] = "~Setup signature appended~\n";

enum class TrustResult {
    Trusted,
    Unreadable,         // the file cannot be read, or is too large
    NotSigned,          // no signature (no trailer; on Windows no Authenticode entry, or no program)
    Malformed,          // a signature that does not parse
    BadSignature,       // the bytes or the signature do not match
    UntrustedSigner,    // no chain to a trusted root
    Expired,            // a certificate of the chain is out of its validity period (and no valid time stamp)
    NotForCodeSigning,  // the signer's certificate is not meant for code signing
    NoTrustedRoots,     // the trusted roots cannot be loaded
    WeakDigest,         // only digests weaker than SHA-256 (SHA-1, MD5)
    WrongPublisher,     // a trusted chain, but the signer matches none of the publisher pins
    Revoked,            // a certificate of the chain is revoked
    RevocationUnknown,  // revocation could not be learnt, and the policy says to fail then
};

// What a revocation status that could not be learnt means under the policy: RevocationUnknown
// when it says to fail, else Trusted (the check goes on with a warning). The log says which,
// naming the certificate and the reason.
TrustResult UnknownRevocationVerdict(const SignaturePolicy& policy, const std::string& subject,
                                     const std::string& reason);

// A short English name of the result, for messages.
const char* TrustResultName(TrustResult result);
// A stable key of the result ("wrong-publisher", ...), for the failure detail and the page.
const char* TrustResultKey(TrustResult result);

// Checks the signature of the program file open as `file` (a descriptor; on Windows a HANDLE),
// reading through that handle from the file's start; `path` names the same file (Windows asks
// for it beside the handle). `trustedRoots`: a file of PEM certificates or a folder of them (on
// Linux hashed, as c_rehash makes it); empty text means the system's store. `signer`, when
// given, receives the common name (else the whole subject) of the first signer's certificate
// carried in the signature, trusted or not; empty when none could be read. Callers normally go
// through CSignedImage::Load, which holds the checked bytes for CProcess::Start.
// This form takes the thread's policy (CSignaturePolicyScope) with `trustedRoots` put in.
TrustResult VerifyFileSignature(intptr_t file, const std::wstring& path, const std::wstring& trustedRoots,
                                std::string* signer = nullptr);
TrustResult VerifyFileSignature(intptr_t file, const std::wstring& path, const SignaturePolicy& policy,
                                std::string* signer = nullptr);

#ifndef _WIN32
// Checks the appended signature of `bytes` held in memory; the rest as VerifyFileSignature.
TrustResult VerifyAppendedSignature(const uint8_t* bytes, size_t size, const std::wstring& trustedRoots,
                                    std::string* signer = nullptr);
TrustResult VerifyAppendedSignature(const uint8_t* bytes, size_t size, const SignaturePolicy& policy,
                                    std::string* signer = nullptr);
#endif

}  // namespace platform
