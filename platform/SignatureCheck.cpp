/*
 * Turns each TrustResult into text and decides what an unlearnt revocation status means.
 * TrustResultName gives wording for messages, and TrustResultKey gives hyphenated keys for the
 * failure detail and the page. The two switches must list the same cases, and a value outside the
 * enum's named cases falls through to "unknown". UnknownRevocationVerdict reads only the policy's
 * revocationOffline field and logs its decision before returning it.
 */
#include "platform/SignatureCheck.h"

#include "platform/InstallLog.h"

namespace platform {

const char* TrustResultName(TrustResult result) {
    switch (result) {
        case TrustResult::Trusted:
            return "trusted";
        case TrustResult::Unreadable:
            return "unreadable";
        case TrustResult::NotSigned:
            return "not signed";
        case TrustResult::Malformed:
            return "malformed signature";
        case TrustResult::BadSignature:
            return "bad signature";
        case TrustResult::UntrustedSigner:
            return "untrusted signer";
        case TrustResult::Expired:
            return "certificate out of its validity period";
        case TrustResult::NotForCodeSigning:
            return "certificate not for code signing";
        case TrustResult::NoTrustedRoots:
            return "trusted roots cannot be loaded";
        case TrustResult::WeakDigest:
            return "digest weaker than SHA-256";
        case TrustResult::WrongPublisher:
            return "signed by another publisher";
        case TrustResult::Revoked:
            return "certificate revoked";
        case TrustResult::RevocationUnknown:
            return "revocation status unknown";
    }
    // Reached only for a value cast into the enum from outside its named cases, because every case
    // above returns.
    return "unknown";
}

const char* TrustResultKey(TrustResult result) {
    switch (result) {
        case TrustResult::Trusted:
            return "trusted";
        case TrustResult::Unreadable:
            return "unreadable";
        case TrustResult::NotSigned:
            return "not-signed";
        case TrustResult::Malformed:
            return "malformed";
        case TrustResult::BadSignature:
            return "bad-signature";
        case TrustResult::UntrustedSigner:
            // The key for UntrustedSigner reads "untrusted-root", unlike its name; the page and
            // failure detail carry keys, so changing one changes what they show.
            return "untrusted-root";
        case TrustResult::Expired:
            return "expired";
        case TrustResult::NotForCodeSigning:
            return "not-for-code-signing";
        case TrustResult::NoTrustedRoots:
            return "no-trusted-roots";
        case TrustResult::WeakDigest:
            return "weak-digest";
        case TrustResult::WrongPublisher:
            return "wrong-publisher";
        case TrustResult::Revoked:
            return "revoked";
        case TrustResult::RevocationUnknown:
            return "revocation-unknown";
    }
    return "unknown";
}

TrustResult UnknownRevocationVerdict(const SignaturePolicy& policy, const std::string& subject,
                                     const std::string& reason) {
    // Only Fail refuses. Allow, the default, lets the check go on as Trusted, and the log marks
    // that as a warning.
    if (policy.revocationOffline == RevocationOffline::Fail) {
        LogEventF("signature", "revocation of \"%s\" unknown (%s): refused, as the policy says",
                  subject.c_str(), reason.c_str());
        return TrustResult::RevocationUnknown;
    }
    LogEventF("signature", "warning: revocation of \"%s\" unknown (%s): allowed, as the policy says",
              subject.c_str(), reason.c_str());
    // Trusted here means only that revocation does not block; the caller still applies the other
    // rules.
    return TrustResult::Trusted;
}

}  // namespace platform
