#pragma once
// A code-signing test PKI, made fresh in a folder, and signing of setup programs with it through
// scripts/sign-setup.sh (the same script the demo uses):
//
//   root.pem            the trusted root (give TrustedRoots() to CInstallPublic::SetSigningRoots)
//   ca.pem              an intermediate CA under it (carried in every signature of this PKI)
//   signer.key/.pem     a valid code-signing certificate from the intermediate
//   expired.key/.pem    the same, but its validity ended yesterday
//   tls.key/.pem        valid, but for TLS servers, not for code signing
//   stranger.key/.pem   a code-signing certificate under another root, which nobody trusts
//
// Keys are P-256. Making the PKI takes a few milliseconds. Thread-safe once made.
#include <filesystem>
#include <string>

namespace testsupport {

enum class Signer { Trusted, Expired, NotForCodeSigning, Stranger };

class CSigningKeys {
public:
    // Makes the folder and the PKI in it; Ok() tells whether that worked.
    explicit CSigningKeys(std::filesystem::path folder);

    bool Ok() const { return m_bOk; }
    const std::filesystem::path& Folder() const { return m_folder; }
    // The PEM file of the trusted root.
    std::filesystem::path TrustedRoots() const { return m_folder / "root.pem"; }
    std::filesystem::path KeyFile(Signer signer) const;
    std::filesystem::path CertFile(Signer signer) const;
    // The intermediate certificates that the signer's signatures carry.
    std::filesystem::path ChainFile(Signer signer) const;

    // Signs `file` in place with scripts/sign-setup.sh. True when the script succeeded.
    bool Sign(const std::filesystem::path& file, Signer signer = Signer::Trusted) const;

    static std::filesystem::path SignScript();

private:
    bool Make();

    std::filesystem::path m_folder;
    bool m_bOk = false;
};

}  // namespace testsupport
