#pragma once
// The test PKI the peers are signed with. Linux: made fresh per test and applied to each staged
// copy (support/SigningKeys.h). Windows: Authenticode signatures are made at build time on the
// host (osslsigncode, tests/support/sign-windows-test-programs.sh), one signed copy of each peer
// per signer; this class names them, with the same interface as far as the runner tests use it.
#ifdef _WIN32
#include <filesystem>

namespace testsupport {

enum class Signer { Trusted, Expired, NotForCodeSigning, Stranger };

// The folder of the signed copies. The build names it by its host path, which has no drive letter
// and so is not absolute on Windows: settings that take only absolute paths would join it to their
// own folder. Under Wine the current drive maps the host's root.
inline std::filesystem::path SignedPeersDir() {
    return std::filesystem::absolute(MOVELO_SIGNED_PEERS);
}

class CSigningKeys {
public:
    explicit CSigningKeys(std::filesystem::path) {}

    bool Ok() const { return std::filesystem::exists(TrustedRoots()); }
    // The roots of the signed copies of every peer, in one file.
    std::filesystem::path TrustedRoots() const { return SignedPeersDir() / "roots.pem"; }
};

}  // namespace testsupport
#else
#include "support/SigningKeys.h"
#endif
