#include "platform/SignatureCheck.h"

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
    }
    return "unknown";
}

}  // namespace platform
