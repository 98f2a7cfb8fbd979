#pragma once
// A whole installation's surroundings for the manager: the HTTPS test surroundings
// (support/HttpsServerFixture.h: a scratch machine, the test CA, nginx on loopback), a Config.ini
// of the test's own, a code-signing PKI trusted by the installer, and nginx serving the update-check file, a
// signed stand-in product setup above 100 MiB (so it is cut into ranges) and a signed stand-in framework
// installer. On Windows nginx runs on the Linux side (support/NginxServer.h) and the peers were signed when
// they were built (PeerSigning.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "PeerStaging.h"
#include "support/HttpsServerFixture.h"

// A path as the installer's wide text and as UTF-8 (on Windows a path's narrow form is in the
// ANSI code page).
std::wstring W(const std::filesystem::path& path);
std::string U8(const std::filesystem::path& path);

class FlowFixture : public testsupport::CHttpsServerFixture {
protected:
    static constexpr const char* kProductFile = "MoveloSetup-3.0.exe";
    static constexpr const char* kFrameworkFile = "NDP452-KB2901954-Web.exe";

    void SetUp() override;
    void TearDown() override;

    // Starts nginx over the prepared document root; `serverConfig` goes into its server block.
    void StartServer(const std::string& serverConfig = "");
    // The update-check file served at "/version-checking/zq/movelo-update-checking.ini".
    void WriteUpdateCheckFile(const std::string& text);
    std::string UpdateCheckUrl() const;
    // The usual product section listing both setup programs and the offline page.
    std::string ProductSection() const;

    // Stages a peer into the document root; `extraBytes` of padding go before the signature (on
    // Windows only the product setup has any: a copy the build padded and signed by the trusted
    // publisher, in the sizes listed in tests/peers/CMakeLists.txt).
    void StageServedPeer(testsupport::PeerKind kind, const std::string& name, size_t extraBytes,
                         testsupport::Signer signer = testsupport::Signer::Trusted);
    // Writes the peer's config beside where the installer will download it.
    void ConfigureDownloadedPeer(const std::string& name, const std::map<std::string, std::string>& config);

    std::filesystem::path InstallDir() const { return m_scratch.Dir() / "install"; }
    std::filesystem::path TempDir() const;

    std::unique_ptr<testsupport::CSigningKeys> m_keys;
    std::filesystem::path m_www;
};
