#pragma once
// A throw-away certificate authority and a server certificate for 127.0.0.1 and localhost, made
// with the openssl command line in a folder of the caller's. Used by the HTTPS test servers;
// clients trust CaFile().
#include <filesystem>

namespace testsupport {

class CTestCertificates {
public:
    // Makes ca.pem, ca.key, server.pem and server.key (EC P-256) in `folder`. Check Ok().
    explicit CTestCertificates(const std::filesystem::path& folder);

    bool Ok() const { return m_bOk; }
    std::filesystem::path CaFile() const { return m_dir / "ca.pem"; }
    std::filesystem::path CertFile() const { return m_dir / "server.pem"; }
    std::filesystem::path KeyFile() const { return m_dir / "server.key"; }

private:
    std::filesystem::path m_dir;
    bool m_bOk = false;
};

}  // namespace testsupport
