#pragma once
// Puts a stand-in setup program where a test (or the demo) wants it: a copy of the peer program,
// signed with the test PKI (on Windows: the copy signed at build time), and its config file "<target>.ini"
// beside it (keys: PeerConfig.h).
#include <filesystem>
#include <map>
#include <string>

#include "PeerSigning.h"

namespace testsupport {

enum class PeerKind { ProductSetup, FrameworkInstaller };

// The built peer program.
std::filesystem::path PeerProgram(PeerKind kind);

#ifdef _WIN32
// The product setup with `paddingBytes` of padding after the program, signed by the trusted
// publisher at build time: Authenticode covers the padding, so it cannot be added to a signed copy.
// The build makes one for each size the tests use (tests/peers/CMakeLists.txt); for any other size
// the path names no file.
std::filesystem::path PaddedSignedSetup(size_t paddingBytes);
#endif

// Copies the peer to `target` (executable, replacing what was there), signs it with `signer`
// when `keys` is given (left unsigned otherwise), and writes the config. True on success.
bool StagePeer(PeerKind kind, const std::filesystem::path& target,
               const std::map<std::string, std::string>& config, const CSigningKeys* keys,
               Signer signer = Signer::Trusted);

}  // namespace testsupport
