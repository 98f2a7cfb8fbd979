#include "support/TestCertificates.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace testsupport {
namespace {

std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

CTestCertificates::CTestCertificates(const std::filesystem::path& folder) : m_dir(folder) {
    std::filesystem::create_directories(m_dir);
    const auto ext = m_dir / "server.ext";
    {
        std::ofstream out(ext);
        out << "basicConstraints=CA:FALSE\n"
               "keyUsage=critical,digitalSignature\n"
               "extendedKeyUsage=serverAuth\n"
               "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    }
    // RSA, not ECDSA: Wine's certificate check fails on some ECDSA signatures (those whose numbers
    // encode shorter than usual), so a test CA made at random broke every TLS test of a run.
    const std::string curve = " -newkey rsa:2048 -nodes";
    m_bOk = Run("openssl req -x509" + curve + " -days 30 -subj '/CN=Movelo Test CA'" +
                " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign" +
                " -keyout " + Quote(m_dir / "ca.key") + " -out " + Quote(m_dir / "ca.pem")) &&
            Run("openssl req -new" + curve + " -subj '/CN=127.0.0.1' -keyout " + Quote(KeyFile()) + " -out " +
                Quote(m_dir / "server.csr")) &&
            Run("openssl x509 -req -days 30 -in " + Quote(m_dir / "server.csr") + " -CA " + Quote(CaFile()) +
                " -CAkey " + Quote(m_dir / "ca.key") + " -CAcreateserial -extfile " + Quote(ext) + " -out " +
                Quote(CertFile()));
}

}  // namespace testsupport
