/*
 * Builds two certificate hierarchies with OpenSSL, using P-256 keys, and writes them to disk. The
 * trusted one is a root, an intermediate CA and its leaves plus a time-stamping certificate. The
 * other is a stranger root, its CA and one leaf. The intermediate's DER revocation list is written
 * as well. The constructor creates the folder and calls Make, which does all the generation and
 * writing. The path accessors map each Signer to a file stem through Stem. KeyPin and Sign read
 * those files back later, so both depend on Make having succeeded.
 */
#include "support/SigningKeys.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace testsupport {
namespace {

// Validity offsets are in seconds relative to now, so -kDay means yesterday and 30 * kDay means a
// month ahead.
constexpr long kDay = 24 * 60 * 60;

// These deleters let unique_ptr free keys and certificates through OpenSSL, so every early return
// in Make releases whatever was already generated.
struct KeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct CertFree {
    void operator()(X509* p) const { X509_free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

// The constraint and usage strings use OpenSSL's extension config syntax. A null value means the
// extension is left out.
struct CertSpec {
    const char* commonName;
    long notBefore;  // seconds from now
    long notAfter;
    const char* basicConstraints;
    const char* keyUsage;
    const char* extendedKeyUsage;  // null: none
    const char* crlUrl = nullptr;  // a CRL distribution point
};

// A null value is skipped and counts as success. The issuer is placed in the context so the
// authority key identifier can be taken from it.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    if (value == nullptr) return true;
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext keeps its own copy of the extension, so the one built here is freed whatever
    // the result.
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate for `key`, issued by `issuer` with `issuerKey` (itself when both are null).
CertPtr MakeCert(const CertSpec& spec, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, long serial) {
    CertPtr cert(X509_new());
    if (!cert) return nullptr;
    X509* x = cert.get();
    // Version numbers are zero-based here, so 2 means X.509 v3, which is needed to carry
    // extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
    X509_gmtime_adj(X509_getm_notBefore(x), spec.notBefore);
    X509_gmtime_adj(X509_getm_notAfter(x), spec.notAfter);
    // The public key is set before any extension is added because the "hash" subject key
    // identifier is computed from it.
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Movelo Test"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(spec.commonName), -1, -1, 0);
    // With no issuer, the certificate signs itself. Its issuer name then equals its own subject
    // name.
    X509* signerCert = issuer != nullptr ? issuer : x;
    X509_set_issuer_name(x, X509_get_subject_name(signerCert));
    // The subject key identifier is added before the authority key identifier. A self-signed
    // certificate can then find its own identifier when "keyid:always" asks the issuer for one. If
    // any extension fails, the whole certificate fails.
    if (!AddExtension(x, signerCert, NID_basic_constraints, spec.basicConstraints) ||
        !AddExtension(x, signerCert, NID_key_usage, spec.keyUsage) ||
        !AddExtension(x, signerCert, NID_ext_key_usage, spec.extendedKeyUsage) ||
        !AddExtension(x, signerCert, NID_subject_key_identifier, "hash") ||
        !AddExtension(x, signerCert, NID_authority_key_identifier, "keyid:always") ||
        !AddExtension(x, signerCert, NID_crl_distribution_points,
                      spec.crlUrl != nullptr ? (std::string("URI:") + spec.crlUrl).c_str() : nullptr))
        return nullptr;
    // Uses the issuer's key, or the certificate's own key when it is self-signed. A signing
    // failure returns null and the unique_ptr frees the certificate.
    if (X509_sign(x, issuerKey != nullptr ? issuerKey : key, EVP_sha256()) <= 0) return nullptr;
    return cert;
}

// The result of fclose is checked as well, so an error when flushing to disk counts as a failed
// write.
bool WritePem(const std::filesystem::path& path, X509* cert) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = PEM_write_X509(f, cert) == 1;
    return std::fclose(f) == 0 && ok;
}

bool WriteKey(const std::filesystem::path& path, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    // The null cipher and password arguments write the private key unencrypted, so the signing
    // script can read it without a passphrase.
    const bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    return std::fclose(f) == 0 && ok;
}

// Both the .key and the .pem file names come from this stem. The return after the switch covers
// values outside the enum.
const char* Stem(Signer signer) {
    switch (signer) {
        case Signer::Trusted:
            return "signer";
        case Signer::Expired:
            return "expired";
        case Signer::NotForCodeSigning:
            return "tls";
        case Signer::Stranger:
            return "stranger";
        case Signer::Revoked:
            return "revoked";
        case Signer::Listed:
            return "listed";
    }
    return "signer";
}

// Wraps the text in single quotes for a POSIX shell and turns each embedded quote into '\''. For
// example, it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// The issuer's revocation list naming `revoked`, valid from yesterday for a month, as DER.
bool WriteCrl(const std::filesystem::path& path, X509* issuer, EVP_PKEY* issuerKey, X509* revoked) {
    // Each OpenSSL object is owned by a unique_ptr with its matching free function, so any early
    // return frees what was made.
    std::unique_ptr<X509_CRL, decltype(&X509_CRL_free)> crl(X509_CRL_new(), X509_CRL_free);
    std::unique_ptr<X509_REVOKED, decltype(&X509_REVOKED_free)> entry(X509_REVOKED_new(), X509_REVOKED_free);
    std::unique_ptr<ASN1_TIME, decltype(&ASN1_TIME_free)> last(X509_gmtime_adj(nullptr, -kDay),
                                                               ASN1_TIME_free);
    std::unique_ptr<ASN1_TIME, decltype(&ASN1_TIME_free)> next(X509_gmtime_adj(nullptr, 30 * kDay),
                                                               ASN1_TIME_free);
    if (!crl || !entry || !last || !next) return false;
    // Version 1 means a v2 CRL.
    X509_CRL_set_version(crl.get(), 1);
    X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(issuer));
    X509_CRL_set1_lastUpdate(crl.get(), last.get());
    X509_CRL_set1_nextUpdate(crl.get(), next.get());
    // The entry matches the revoked certificate by serial number (6 in Make), within the CA's name
    // given as the issuer.
    X509_REVOKED_set_serialNumber(entry.get(), X509_get_serialNumber(revoked));
    X509_REVOKED_set_revocationDate(entry.get(), last.get());
    // release hands the entry over to the CRL, which then frees it together with the list.
    if (X509_CRL_add0_revoked(crl.get(), entry.release()) != 1) return false;
    // The entries are sorted before signing, because the signature covers the list in its encoded
    // order.
    X509_CRL_sort(crl.get());
    if (X509_CRL_sign(crl.get(), issuerKey, EVP_sha256()) <= 0) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    // The list is written as DER, not PEM.
    const bool ok = i2d_X509_CRL_fp(f, crl.get()) == 1;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

// Ok is true only when both the folder and every file were made. Make is not called if creating
// the folder failed.
CSigningKeys::CSigningKeys(std::filesystem::path folder, std::string crlUrl)
    : m_folder(std::move(folder)), m_strCrlUrl(std::move(crlUrl)) {
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    m_bOk = !ec && Make();
}

std::filesystem::path CSigningKeys::KeyFile(Signer signer) const {
    return m_folder / (std::string(Stem(signer)) + ".key");
}

std::filesystem::path CSigningKeys::CertFile(Signer signer) const {
    return m_folder / (std::string(Stem(signer)) + ".pem");
}

std::filesystem::path CSigningKeys::ChainFile(Signer signer) const {
    // Every signer except Stranger, including the expired and TLS ones, chains through the trusted
    // intermediate.
    return m_folder / (signer == Signer::Stranger ? "stranger-ca.pem" : "ca.pem");
}

std::filesystem::path CSigningKeys::SignScript() {
    // The script path comes from the MOVELO_SOURCE_DIR build macro, not from the key folder.
    return std::filesystem::path(MOVELO_SOURCE_DIR) / "scripts" / "sign-setup.sh";
}

// Hashes only the DER SubjectPublicKeyInfo, so the pin depends on the key and not on the rest of
// the certificate. The result is empty if the certificate file is missing or cannot be parsed.
std::string CSigningKeys::KeyPin(Signer signer) const {
    FILE* f = std::fopen(CertFile(signer).c_str(), "rb");
    if (f == nullptr) return {};
    CertPtr cert(PEM_read_X509(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    unsigned char* der = nullptr;
    const int size = cert ? i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert.get()), &der) : 0;
    if (size <= 0) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    EVP_Digest(der, static_cast<size_t>(size), digest, &digestSize, EVP_sha256(), nullptr);
    OPENSSL_free(der);
    static const char kHex[] = "0123456789abcdef";
    std::string pin = "sha256:";
    // Each digest byte becomes two lowercase hex digits, high nibble first, so 0xA7 gives "a7". A
    // 32-byte SHA-256 digest gives a pin of 7 + 64 = 71 characters.
    for (unsigned int i = 0; i < digestSize; ++i) {
        pin += kHex[digest[i] >> 4];
        pin += kHex[digest[i] & 15];
    }
    return pin;
}

bool CSigningKeys::Sign(const std::filesystem::path& file, Signer signer, const std::string& tsaUrl) const {
    // The arguments are passed in the order file, key, certificate, chain. "--tsa" comes before
    // them and only when a URL is given. Every path is quoted, so spaces in temp paths do not
    // split them.
    const std::string command = "bash " + ShellQuote(SignScript().string()) + " " +
                                (tsaUrl.empty() ? "" : "--tsa " + ShellQuote(tsaUrl) + " ") +
                                ShellQuote(file.string()) + " " + ShellQuote(KeyFile(signer).string()) + " " +
                                ShellQuote(CertFile(signer).string()) + " " +
                                ShellQuote(ChainFile(signer).string());
    // True only when the shell ran and bash exited with 0.
    return std::system(command.c_str()) == 0;
}

bool CSigningKeys::Make() {
    const long year = 365 * kDay;
    const CertSpec rootSpec{"Movelo Test Root",
                            -60 * kDay,
                            20 * year,
                            "critical,CA:TRUE",
                            "critical,keyCertSign,cRLSign",
                            nullptr};
    // pathlen:0 allows the intermediate to issue only end-entity certificates, not further CAs.
    const CertSpec caSpec{"Movelo Test Code Signing CA",  -60 * kDay, 10 * year, "critical,CA:TRUE,pathlen:0",
                          "critical,keyCertSign,cRLSign", nullptr};
    const CertSpec signerSpec{"Vantorel Test Publisher",   -kDay,        2 * year, "critical,CA:FALSE",
                              "critical,digitalSignature", "codeSigning"};
    // The validity ran from 30 days ago until yesterday, so the certificate is already out of date
    // but otherwise well formed.
    const CertSpec expiredSpec{"Vantorel Expired Publisher", -30 * kDay,   -kDay, "critical,CA:FALSE",
                               "critical,digitalSignature",  "codeSigning"};
    // Carries the serverAuth extended key usage instead of codeSigning, so it is valid but for the
    // wrong purpose.
    const CertSpec tlsSpec{"update.vantorel.test",      -kDay,       2 * year, "critical,CA:FALSE",
                           "critical,digitalSignature", "serverAuth"};
    const CertSpec strangerRootSpec{
        "Stranger Root", -kDay, 20 * year, "critical,CA:TRUE", "critical,keyCertSign,cRLSign", nullptr};
    const CertSpec strangerCaSpec{
        "Stranger Code Signing CA",     -kDay,  10 * year, "critical,CA:TRUE,pathlen:0",
        "critical,keyCertSign,cRLSign", nullptr};
    const CertSpec strangerSpec{"Stranger Publisher",        -kDay,        2 * year, "critical,CA:FALSE",
                                "critical,digitalSignature", "codeSigning"};

    // c_str of the member string stays valid for the whole of Make. The revoked and listed
    // certificates differ only in name and in whether ca.crl lists their serial.
    const CertSpec revokedSpec{
        "Vantorel Revoked Publisher", -kDay,         2 * year,           "critical,CA:FALSE",
        "critical,digitalSignature",  "codeSigning", m_strCrlUrl.c_str()};
    const CertSpec listedSpec{
        "Vantorel Listed Publisher", -kDay,         2 * year,           "critical,CA:FALSE",
        "critical,digitalSignature", "codeSigning", m_strCrlUrl.c_str()};
    // The critical timeStamping extended key usage is what a time-stamp responder's certificate
    // carries. It is issued directly by the root.
    const CertSpec tsaSpec{
        "Movelo Test Time Stamps", -60 * kDay, 20 * year, "critical,CA:FALSE", "critical,digitalSignature",
        "critical,timeStamping"};
    KeyPtr revokedKey(EVP_EC_gen("P-256")), listedKey(EVP_EC_gen("P-256")), tsaKey(EVP_EC_gen("P-256"));
    if (!revokedKey || !listedKey || !tsaKey) return false;

    KeyPtr rootKey(EVP_EC_gen("P-256")), caKey(EVP_EC_gen("P-256")), signerKey(EVP_EC_gen("P-256")),
        expiredKey(EVP_EC_gen("P-256")), tlsKey(EVP_EC_gen("P-256")), strangerRootKey(EVP_EC_gen("P-256")),
        strangerCaKey(EVP_EC_gen("P-256")), strangerKey(EVP_EC_gen("P-256"));
    if (!rootKey || !caKey || !signerKey || !expiredKey || !tlsKey || !strangerRootKey || !strangerCaKey ||
        !strangerKey)
        return false;

    // Issuers are made before the certificates they sign. Serial numbers 1 to 8 are distinct under
    // the trusted root and its CA.
    CertPtr root = MakeCert(rootSpec, rootKey.get(), nullptr, nullptr, 1);
    if (!root) return false;
    CertPtr ca = MakeCert(caSpec, caKey.get(), root.get(), rootKey.get(), 2);
    CertPtr strangerRoot = MakeCert(strangerRootSpec, strangerRootKey.get(), nullptr, nullptr, 1);
    if (!ca || !strangerRoot) return false;
    CertPtr strangerCa =
        MakeCert(strangerCaSpec, strangerCaKey.get(), strangerRoot.get(), strangerRootKey.get(), 2);
    CertPtr signer = MakeCert(signerSpec, signerKey.get(), ca.get(), caKey.get(), 3);
    CertPtr expired = MakeCert(expiredSpec, expiredKey.get(), ca.get(), caKey.get(), 4);
    CertPtr tls = MakeCert(tlsSpec, tlsKey.get(), ca.get(), caKey.get(), 5);
    if (!strangerCa || !signer || !expired || !tls) return false;
    // The stranger leaf reuses serial 3. It has a different issuer, so it does not clash with the
    // trusted signer.
    CertPtr stranger = MakeCert(strangerSpec, strangerKey.get(), strangerCa.get(), strangerCaKey.get(), 3);
    CertPtr revoked = MakeCert(revokedSpec, revokedKey.get(), ca.get(), caKey.get(), 6);
    CertPtr listed = MakeCert(listedSpec, listedKey.get(), ca.get(), caKey.get(), 7);
    CertPtr tsa = MakeCert(tsaSpec, tsaKey.get(), root.get(), rootKey.get(), 8);
    if (!stranger || !revoked || !listed || !tsa) return false;
    // The CRL is signed by the intermediate and lists only the revoked certificate. The listed
    // certificate points to the same CRL but is not on it.
    if (!WriteCrl(CrlFile(), ca.get(), caKey.get(), revoked.get()) ||
        !WritePem(CertFile(Signer::Revoked), revoked.get()) ||
        !WriteKey(KeyFile(Signer::Revoked), revokedKey.get()) ||
        !WritePem(CertFile(Signer::Listed), listed.get()) ||
        !WriteKey(KeyFile(Signer::Listed), listedKey.get()) || !WritePem(TsaCertFile(), tsa.get()) ||
        !WriteKey(TsaKeyFile(), tsaKey.get()))
        return false;

    // The && chain stops at the first failed write. Files written before it stay in the folder.
    return WritePem(m_folder / "root.pem", root.get()) && WritePem(m_folder / "ca.pem", ca.get()) &&
           WritePem(m_folder / "stranger-root.pem", strangerRoot.get()) &&
           WritePem(m_folder / "stranger-ca.pem", strangerCa.get()) &&
           WritePem(CertFile(Signer::Trusted), signer.get()) &&
           WriteKey(KeyFile(Signer::Trusted), signerKey.get()) &&
           WritePem(CertFile(Signer::Expired), expired.get()) &&
           WriteKey(KeyFile(Signer::Expired), expiredKey.get()) &&
           WritePem(CertFile(Signer::NotForCodeSigning), tls.get()) &&
           WriteKey(KeyFile(Signer::NotForCodeSigning), tlsKey.get()) &&
           WritePem(CertFile(Signer::Stranger), stranger.get()) &&
           WriteKey(KeyFile(Signer::Stranger), strangerKey.get());
}

}  // namespace testsupport
