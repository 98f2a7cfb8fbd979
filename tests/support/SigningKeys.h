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
//   revoked.key/.pem    code signing from the intermediate, naming the CRL address; on ca.crl
//   listed.key/.pem     the same, not revoked
//   ca.crl              the intermediate's revocation list (DER), to be served at the CRL address
//   tsa.key/.pem        a time-stamping authority under the root
//
// Keys are P-256. Making the PKI takes a few milliseconds. Thread-safe once made.
#include <filesystem>
#include <string>

namespace testsupport {

enum class Signer { Trusted, Expired, NotForCodeSigning, Stranger, Revoked, Listed };

class CSigningKeys {
public:
    // Makes the folder and the PKI in it; Ok() tells whether that worked. `crlUrl`: the address
    // that the revoked and listed certificates name for their issuer's revocation list.
    explicit CSigningKeys(std::filesystem::path folder, std::string crlUrl = "http://127.0.0.1:9/ca.crl");

    bool Ok() const { return m_bOk; }
    const std::filesystem::path& Folder() const { return m_folder; }
    // The PEM file of the trusted root.
    std::filesystem::path TrustedRoots() const { return m_folder / "root.pem"; }
    std::filesystem::path KeyFile(Signer signer) const;
    std::filesystem::path CertFile(Signer signer) const;
    // The intermediate certificates that the signer's signatures carry.
    std::filesystem::path ChainFile(Signer signer) const;

    std::filesystem::path CrlFile() const { return m_folder / "ca.crl"; }
    std::filesystem::path TsaCertFile() const { return m_folder / "tsa.pem"; }
    std::filesystem::path TsaKeyFile() const { return m_folder / "tsa.key"; }
    // "sha256:<hex>" of the signer's key, as a publisher pin.
    std::string KeyPin(Signer signer) const;

    // Signs `file` in place with scripts/sign-setup.sh; with `tsaUrl`, time-stamped there.
    // True when the script succeeded.
    bool Sign(const std::filesystem::path& file, Signer signer = Signer::Trusted,
              const std::string& tsaUrl = "") const;

    static std::filesystem::path SignScript();

private:
    bool Make();

    std::filesystem::path m_folder;
    std::string m_strCrlUrl;
    bool m_bOk = false;
};

}  // namespace testsupport
