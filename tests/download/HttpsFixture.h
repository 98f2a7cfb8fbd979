#pragma once
// A scratch platform, a test CA trusted by the installer state, and helpers to start the servers.
#include <gtest/gtest.h>

#include <memory>

#include "platform/FilePath.h"
#include "platform/TextConv.h"
#include "servers/FaultServer.h"
#include "state/InstallPublic.h"
#include "support/NginxServer.h"
#include "support/ScratchPlatform.h"
#include "support/TestCertificates.h"

class HttpsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_certs = std::make_unique<testsupport::CTestCertificates>(m_scratch.Dir() / "certs");
        ASSERT_TRUE(m_certs->Ok()) << "openssl could not make the test certificates";
        CInstallPublic::Instance()->SetCaBundle(platform::FromPath(m_certs->CaFile()));
    }
    void TearDown() override {
        // Servers first, so nothing answers while the state goes away.
        if (m_nginx) m_nginx->Stop();
        if (m_fault) m_fault->Stop();
        CInstallPublic::Release();
    }

    testsupport::CNginxServer& StartNginx(const std::string& serverConfig = "") {
        testsupport::CNginxServer::Options options;
        options.serverConfig = serverConfig;
        return StartNginx(options);
    }
    testsupport::CNginxServer& StartNginx(const testsupport::CNginxServer::Options& options) {
        m_nginx = std::make_unique<testsupport::CNginxServer>(*m_certs, m_scratch.Dir() / "nginx", options);
        EXPECT_TRUE(m_nginx->Start()) << m_nginx->ErrorLogText();
        return *m_nginx;
    }
    testsupport::CFaultServer& StartFaultServer() {
        m_fault = std::make_unique<testsupport::CFaultServer>(*m_certs);
        EXPECT_TRUE(m_fault->Start());
        return *m_fault;
    }
    std::filesystem::path Downloads() const { return m_scratch.Home() / "Downloads"; }
    std::wstring InDownloads(const std::string& name) const {
        std::filesystem::create_directories(Downloads());
        return platform::FromPath(Downloads() / name);
    }

    testsupport::ScratchPlatform m_scratch;
    std::unique_ptr<testsupport::CTestCertificates> m_certs;
    std::unique_ptr<testsupport::CNginxServer> m_nginx;
    std::unique_ptr<testsupport::CFaultServer> m_fault;
};

// Bytes that differ from position to position, so a shifted or repeated slice shows.
inline std::string PatternBytes(size_t size, unsigned seed = 7) {
    std::string bytes(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}
