/*
 * Stages a peer for a test. StagePeer creates the target's folder, copies a peer program over the
 * target, adds owner read, write and execute, and writes "<target>.ini" with a "[Peer]" section of
 * key=value lines. On Windows, non-null keys pick a copy the build already signed. Elsewhere the
 * plain program is copied and then signed through keys.
 */
#include "PeerStaging.h"

#include <fstream>
#include <string>

namespace testsupport {
namespace {

#ifdef _WIN32
// The copy of the peer that the build signed for `signer`.
std::filesystem::path SignedPeer(PeerKind kind, Signer signer) {
    // Any signer other than the three named here gets the stranger copy.
    const char* file = signer == Signer::Trusted             ? "trusted.exe"
                       : signer == Signer::Expired           ? "expired.exe"
                       : signer == Signer::NotForCodeSigning ? "wrong-usage.exe"
                                                             : "stranger.exe";
    return SignedPeersDir() / (kind == PeerKind::ProductSetup ? "setup" : "netfx") / file;
}
#endif

}  // namespace

#ifdef _WIN32
std::filesystem::path PaddedSignedSetup(size_t paddingBytes) {
    return SignedPeersDir() / "setup" / ("padded-" + std::to_string(paddingBytes) + ".exe");
}
#endif

std::filesystem::path PeerProgram(PeerKind kind) {
    return kind == PeerKind::ProductSetup ? MOVELO_PEER_SETUP : MOVELO_PEER_NETFX;
}

bool StagePeer(PeerKind kind, const std::filesystem::path& target,
               const std::map<std::string, std::string>& config, const CSigningKeys* keys, Signer signer) {
    std::error_code ec;
    // A failed create_directories is not reported here. copy_file then fails and sets ec, so the
    // function returns false.
    std::filesystem::create_directories(target.parent_path(), ec);
#ifdef _WIN32
    const std::filesystem::path source = keys != nullptr ? SignedPeer(kind, signer) : PeerProgram(kind);
#else
    const std::filesystem::path source = PeerProgram(kind);
#endif
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return false;
    std::filesystem::permissions(target, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    {
        std::filesystem::path iniPath = target;
        iniPath += ".ini";
        std::ofstream ini(iniPath, std::ios::trunc);
        ini << "[Peer]\n";
        for (const auto& [key, value] : config) ini << key << "=" << value << "\n";
        // This check runs after the loop, so a failed open or any failed write returns false.
        if (!ini) return false;
    }
#ifdef _WIN32
    return true;  // signed when it was built
#else
    return keys == nullptr || keys->Sign(target, signer);
#endif
}

}  // namespace testsupport
