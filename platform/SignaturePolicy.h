#pragma once
// What a signature must satisfy beyond being intact: whom it must chain to, who must have signed
// it, and what to do when revocation cannot be learnt. A plain value, passed to the check.
//
// Publisher pins, as text (the administrator-only settings and the built-in defaults use it):
//   one or more pins separated by ";", spaces around each ignored, each one of
//     sha256:<64 hex digits>             SHA-256 of the leaf certificate's SubjectPublicKeyInfo
//                                        (DER), upper or lower case; survives re-issuing the
//                                        certificate for the same key
//     subject:<leaf CN>|<issuer CN>      the common name of the signing certificate and the common
//                                        name of its issuer, both compared exactly
//   The signer's leaf must match at least one pin. A text with any malformed pin matches nothing
//   (an administrator's typo must not open the door).
//   Make the hash of a certificate's key with:
//     openssl x509 -in cert.pem -pubkey -noout | openssl pkey -pubin -outform DER | openssl sha256
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct PublisherPin {
    enum class Kind { KeySha256, Subject, Never };
    Kind kind = Kind::Never;
    std::string keySha256;  // 32 bytes, binary
    std::string subject;    // UTF-8 common names
    std::string issuer;
};

enum class RevocationOffline {
    Allow,  // an unreachable revocation server lets the check pass, with a warning in the log
    Fail,   // ... fails the check
};

struct SignaturePolicy {
    // A PEM file or a folder of them; empty: the system's store (on Windows the machine's when
    // useMachineStores, else the user's).
    std::wstring roots;
    std::vector<PublisherPin> pins;  // empty: any publisher under the roots
    RevocationOffline revocationOffline = RevocationOffline::Allow;
    bool checkRevocation = true;
    // Windows: trust only the LocalMachine stores (an elevated process must not trust roots the
    // unelevated user added to the user's store). Linux has one system store.
    bool useMachineStores = false;
};

// The built-in pins: the vendor's for the product setup (room for two keys across a rollover),
// Microsoft's code-signing chain for the framework installer. In the format above.
extern const wchar_t kProductPublisherPins[];
extern const wchar_t kFrameworkPublisherPins[];

// Parses pins in the format above. Empty text gives no pins; malformed text gives one pin that
// matches nothing. Pure.
std::vector<PublisherPin> ParsePublisherPins(const std::wstring& text);

// "fail" (any case) gives Fail; anything else, empty included, Allow. Pure.
RevocationOffline ParseRevocationOffline(const std::wstring& text);

// Whether a leaf certificate with this key hash (32 bytes) and these common names matches any of
// `pins` (true when `pins` is empty). Pure.
bool MatchesPublisherPins(const std::vector<PublisherPin>& pins, const std::string& keySha256,
                          const std::string& subjectCn, const std::string& issuerCn);

// Whether checks in this process should take the machine's stores: on Windows when the process
// is elevated, or when that cannot be learnt; never on Linux. Thread-safe.
bool ShouldUseMachineStores();

// The policy for signature checks made on this thread while an instance lives (for the callers
// that only pass roots, such as CSignedImage::Load). Scopes nest; the innermost wins.
class CSignaturePolicyScope {
public:
    explicit CSignaturePolicyScope(const SignaturePolicy& policy);
    ~CSignaturePolicyScope();
    CSignaturePolicyScope(const CSignaturePolicyScope&) = delete;
    CSignaturePolicyScope& operator=(const CSignaturePolicyScope&) = delete;

private:
    const SignaturePolicy* m_pPrevious;
};

// The thread's current policy with `roots` put in; the default policy when no scope is active.
SignaturePolicy ThreadSignaturePolicy(const std::wstring& roots);

}  // namespace platform
