#pragma once
// The download tests' HTTPS surroundings (support/HttpsServerFixture.h), with the fault server
// beside nginx and helpers for files in the Downloads folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/FilePath.h"
#include "platform/TextConv.h"
#include "servers/FaultServer.h"
#include "support/HttpsServerFixture.h"

class HttpsFixture : public testsupport::CHttpsServerFixture {
protected:
    void TearDown() override {
        if (m_fault) m_fault->Stop();
        CHttpsServerFixture::TearDown();
    }

    testsupport::CNginxServer& StartNginx(const std::string& serverConfig = "") {
        testsupport::CNginxServer::Options options;
        options.serverConfig = serverConfig;
        return StartNginx(options);
    }
    testsupport::CNginxServer& StartNginx(const testsupport::CNginxServer::Options& options) {
        EXPECT_TRUE(StartNginxServer(options)) << m_nginx->ErrorLogText();
        return *m_nginx;
    }
    testsupport::CFaultServer& StartFaultServer() {
        m_fault = std::make_unique<testsupport::CFaultServer>(*m_certs);
        EXPECT_TRUE(m_fault->Start());
        return *m_fault;
    }
    std::wstring InDownloads(const std::string& name) const {
        std::filesystem::create_directories(Downloads());
        return platform::FromPath(Downloads() / name);
    }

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
