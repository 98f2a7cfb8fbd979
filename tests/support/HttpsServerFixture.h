#pragma once
// The surroundings of a test that downloads over HTTPS: a scratch machine (ScratchPlatform.h), the
// test CA and the server certificate it signed, trusted by the installer state, and nginx on
// loopback serving with that certificate once the test starts it. The installer's process-wide
// objects are fresh when the test begins and reset when it ends, after the servers have stopped
// (so nothing answers while they go away). Link testnginx and testreset.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/FilePath.h"
#include "state/InstallPublic.h"
#include "support/NginxServer.h"
#include "support/ProcessState.h"
#include "support/ScratchPlatform.h"
#include "support/TestCertificates.h"

namespace testsupport {

class CHttpsServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProcessState();
        m_certs = std::make_unique<CTestCertificates>(m_scratch.Dir() / "certs");
        ASSERT_TRUE(m_certs->Ok()) << "openssl could not make the test certificates";
        CInstallPublic::Instance()->SetCaBundle(platform::FromPath(m_certs->CaFile()));
    }
    void TearDown() override {
        if (m_nginx) m_nginx->Stop();
        ResetProcessState();
    }

    // Starts nginx in "<scratch>/nginx" with `options` (its document root by default
    // "<scratch>/nginx/www"). False when it would not start; m_nginx->ErrorLogText() tells why.
    bool StartNginxServer(const CNginxServer::Options& options) {
        m_nginx = std::make_unique<CNginxServer>(*m_certs, m_scratch.Dir() / "nginx", options);
        return m_nginx->Start();
    }

    // The scratch profile's Downloads folder, where the installer puts what it downloads.
    std::filesystem::path Downloads() const { return m_scratch.Home() / "Downloads"; }

    ScratchPlatform m_scratch;
    std::unique_ptr<CTestCertificates> m_certs;
    std::unique_ptr<CNginxServer> m_nginx;
};

}  // namespace testsupport
