#pragma once
// The test PKI the peers are signed with. Linux: made fresh per test and applied to each staged
// copy (support/SigningKeys.h). Windows: Authenticode signatures are made at build time on the
// host (osslsigncode, tests/support/sign-windows-test-programs.sh), one signed copy of each peer
// per signer; this class names them, with the same interface as far as the runner tests use it.
#ifdef _WIN32
#include <filesystem>

namespace testsupport {

enum class Signer { Trusted, Expired, NotForCodeSigning, Stranger };

class CSigningKeys {
public:
    explicit CSigningKeys(std::filesystem::path) {}

    bool Ok() const { return std::filesystem::exists(TrustedRoots()); }
    // The roots of the signed copies of every peer, in one file.
    std::filesystem::path TrustedRoots() const {
        return std::filesystem::path(MOVELO_SIGNED_PEERS) / "roots.pem";
    }
};

}  // namespace testsupport
#else
#include "support/SigningKeys.h"
#endif
