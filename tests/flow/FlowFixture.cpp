/*
 * Builds each test's installation surroundings on top of the HTTPS fixture. It makes a document
 * root and signing keys in the scratch folder, writes a Config.ini, and points the process-wide
 * CInstallPublic at that config, the install folder, the test CA bundle and the signing roots.
 * Tests then stage setup programs into the document root with StageServedPeer, write the
 * update-check file and start nginx with StartServer. ConfigureDownloadedPeer writes each peer's
 * config beside its download location.
 */
#include "FlowFixture.h"

#include <fstream>

#include "flow/MsgManager.h"
#include "platform/FilePath.h"
#include "platform/TextConv.h"
#include "runners/OLInteractFactory.h"
#include "state/InstallPublic.h"
#include "support/ScratchDir.h"

using namespace testsupport;

std::wstring W(const std::filesystem::path& path) {
    return platform::FromPath(path);
}

std::string U8(const std::filesystem::path& path) {
    return platform::WideToUtf8(platform::FromPath(path));
}

void FlowFixture::SetUp() {
    CHttpsServerFixture::SetUp();
    // A fatal failure in the base set-up ends this one too, so nothing below runs on top of it.
    if (HasFatalFailure()) return;
    m_www = m_scratch.Dir() / "www";
    std::filesystem::create_directories(m_www);
    m_keys = std::make_unique<CSigningKeys>(m_scratch.Dir() / "pki");
    ASSERT_TRUE(m_keys->Ok());

    // Written before ReadConfig below reads the folder. Each line naming a runner class also
    // gives, after the comma, the label the tests expect in failures and install records.
    WriteFile(m_scratch.Dir() / "prog/skin_anima/Config.ini",
              "[Config]\r\n"
              "install_software_defaultdir_name=/Vantorel Movelo\r\n"
              "install_software_defaultexe_name=/MoveloApp.exe\r\n"
              "insatll_software_name=MoveloSetup\r\n"
              "install_netframe_name=NDP452\r\n"
              "install_netframe=0\r\n"
              "exe=CConfigOLInteract,Vantorel Movelo\r\n"
              "NDP452-KB2901954-Web.exe=CCInnosetupOLInteract,.NET Framework 4.5.2\r\n");
    // The process-wide objects are fresh (the base's set-up): no digest of an earlier test's check
    // judges this one's files.
    CInstallPublic* state = CInstallPublic::Instance();
    state->ReadConfig(W(m_scratch.Dir() / "prog") + L"/");
    state->SetInstallDir(W(InstallDir()));
    state->SetCaBundle(W(m_certs->CaFile()));  // over an administrator's, as the tests expect
    state->SetSigningRoots(W(m_keys->TrustedRoots()));
}

void FlowFixture::TearDown() {
    CHttpsServerFixture::TearDown();
}

void FlowFixture::StartServer(const std::string& serverConfig) {
    CNginxServer::Options options;
    options.root = m_www;
    options.serverConfig = serverConfig;
    ASSERT_TRUE(StartNginxServer(options)) << m_nginx->ErrorLogText();
}

void FlowFixture::WriteUpdateCheckFile(const std::string& text) {
    WriteFile(m_www / "version-checking/zq/movelo-update-checking.ini", text);
}

std::string FlowFixture::UpdateCheckUrl() const {
    return m_nginx->Url("version-checking/zq/movelo-update-checking.ini");
}

std::string FlowFixture::ProductSection() const {
    return "[Movelo]\r\n"
           "CheckUpdateDownLoadUrl=" +
           m_nginx->Url(std::string("files/") + kProductFile) +
           "\r\n"
           "FrameworkUrl=" +
           m_nginx->Url(std::string("files/") + kFrameworkFile) +
           "\r\n"
           "DownLoadUrl=" +
           m_nginx->Url("offline.html") + "\r\n";
}

void FlowFixture::StageServedPeer(PeerKind kind, const std::string& name, size_t extraBytes, Signer signer) {
    const std::filesystem::path target = m_www / "files" / name;
#ifdef _WIN32
    // On Windows the peers were signed at build time, so padding exists only as a prebuilt product
    // setup signed by the trusted publisher; any other combination fails the test.
    if (extraBytes > 0) {
        ASSERT_EQ(kind, PeerKind::ProductSetup);
        ASSERT_EQ(signer, Signer::Trusted);
        const std::filesystem::path padded = PaddedSignedSetup(extraBytes);
        ASSERT_TRUE(std::filesystem::exists(padded)) << "the build signs no setup padded by " << extraBytes
                                                     << " bytes: add the size to tests/peers/CMakeLists.txt";
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(padded, target, std::filesystem::copy_options::overwrite_existing);
    } else {
        ASSERT_TRUE(StagePeer(kind, target, {}, m_keys.get(), signer));
    }
    // The served folder keeps only the program. The peer's "<name>.ini" is removed here, and
    // ConfigureDownloadedPeer writes one beside the downloaded copy instead.
    std::filesystem::remove(std::filesystem::path(target) += ".ini");
#else
    // Staged without keys here. Signing comes last, below, so the signature covers the padding.
    ASSERT_TRUE(StagePeer(kind, target, {}, nullptr));
    std::filesystem::remove(std::filesystem::path(target) += ".ini");
    if (extraBytes > 0) {
        std::ofstream out(target, std::ios::binary | std::ios::app);
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 24);
        // Writes whole 1 MiB blocks, with the last one cut to the remainder: 2.5 MiB of padding
        // writes 1 MiB, 1 MiB, then 0.5 MiB.
        for (size_t done = 0; done < extraBytes; done += block.size())
            out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), extraBytes - done)));
    }
    ASSERT_TRUE(m_keys->Sign(target, signer));
#endif
}

void FlowFixture::ConfigureDownloadedPeer(const std::string& name,
                                          const std::map<std::string, std::string>& config) {
    std::filesystem::create_directories(Downloads());
    // trunc replaces an earlier config, so calling again with other settings starts fresh.
    // std::map writes the keys in sorted order.
    std::ofstream ini(Downloads() / (name + ".ini"), std::ios::binary | std::ios::trunc);
    ini << "[Peer]\n";
    for (const auto& [key, value] : config) ini << key << "=" << value << "\n";
}

std::filesystem::path FlowFixture::TempDir() const {
    // Comes from CInstallPublic, not from the scratch folder, so it is wherever the installer
    // state puts its temporary files.
    return platform::ToPath(CInstallPublic::Instance()->GetTempDir());
}
