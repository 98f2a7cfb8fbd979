#include "support/TestCertificates.h"

#include <fstream>
#include <string>

#include "support/BrokerSession.h"

namespace testsupport {

// The servers run on the Linux side with the broker's certificates; a Windows test needs only
// the CA that signed them.
CTestCertificates::CTestCertificates(const std::filesystem::path& folder) : m_dir(folder) {
    std::filesystem::create_directories(m_dir);
    const std::string pem = CBrokerSession().Value({"ca"});
    if (pem.empty()) return;
    std::ofstream out(CaFile(), std::ios::binary | std::ios::trunc);
    out << pem;
    m_bOk = out.good();
}

}  // namespace testsupport
