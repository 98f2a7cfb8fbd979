#include "PeerStaging.h"

#include <fstream>

namespace testsupport {

std::filesystem::path PeerProgram(PeerKind kind) {
    return kind == PeerKind::ProductSetup ? MOVELO_PEER_SETUP : MOVELO_PEER_NETFX;
}

bool StagePeer(PeerKind kind, const std::filesystem::path& target,
               const std::map<std::string, std::string>& config, const CSigningKeys* keys, Signer signer) {
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    std::filesystem::copy_file(PeerProgram(kind), target, std::filesystem::copy_options::overwrite_existing,
                               ec);
    if (ec) return false;
    std::filesystem::permissions(target, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    {
        std::ofstream ini(target.string() + ".ini", std::ios::trunc);
        ini << "[Peer]\n";
        for (const auto& [key, value] : config) ini << key << "=" << value << "\n";
        if (!ini) return false;
    }
    return keys == nullptr || keys->Sign(target, signer);
}

}  // namespace testsupport
