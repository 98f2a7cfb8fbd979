/*
 * Tests the appended-signature check through CSignedImage::Load and VerifyAppendedSignature. A
 * copy of /bin/true is signed by a test PKI and then damaged, re-signed with other options, pinned
 * to publishers, checked against a revocation list served over loopback HTTP, or time-stamped. A
 * signed file ends with the DER signature, an optional time-stamp token, eight info bytes, a
 * four-byte big-endian signature length and the magic text. The tests reach into that trailer by
 * counting back from the end of the file. Each case expects one TrustResult, and an image only
 * when the result is Trusted.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/InstallLog.h"
#include "platform/SignatureCheck.h"
#include "platform/SignedImage.h"
#include "platform/TextConv.h"
#include "support/NginxServer.h"
#include "support/ScratchDir.h"
#include "support/SigningKeys.h"
#include "support/TestCertificates.h"
#include "support/TimeStampServer.h"

using namespace platform;
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::Signer;
using testsupport::WriteFile;

namespace {

class SignatureCheck : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_keys.Ok()); }

    // A copy of a small program, signed by `signer`.
    fs::path Signed(const std::string& name, Signer signer = Signer::Trusted) {
        const fs::path path = m_dir / name;
        // Overwrites any earlier file of that name, so cases can reuse a name.
        fs::copy_file("/bin/true", path, fs::copy_options::overwrite_existing);
        EXPECT_TRUE(m_keys.Sign(path, signer));
        return path;
    }

    TrustResult Load(const fs::path& path, const std::wstring& roots) {
        std::unique_ptr<CSignedImage> image;
        const TrustResult result = CSignedImage::Load(Utf8ToWide(path.string()), roots, image);
        // Every load is also checked for handing out an image exactly when the result is Trusted.
        EXPECT_EQ(image != nullptr, result == TrustResult::Trusted);
        return result;
    }

    std::wstring Roots() const { return Utf8ToWide(m_keys.TrustedRoots().string()); }

    testsupport::ScratchDir m_dir;
    testsupport::CSigningKeys m_keys{m_dir / "pki"};
};

// Toggles the lowest bit of one byte, counted back from the end, or from the start when fromStart
// is set. For example, offset 100 with fromStart changes bytes[100].
void FlipByte(const fs::path& path, size_t offsetFromEnd, bool fromStart = false) {
    std::string bytes = ReadFile(path);
    const size_t at = fromStart ? offsetFromEnd : bytes.size() - offsetFromEnd;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    WriteFile(path, bytes);
}

}  // namespace

TEST_F(SignatureCheck, OnlyAnUntouchedFileSignedForCodeSigningUnderATrustedRootPasses) {
    // Twelve bytes of info and length plus the magic text without its terminating zero; the
    // length's high byte lies eight bytes into this trailer.
    const size_t trailer = 12 + sizeof(kSignatureMagic) - 1;
    const struct {
        const char* label;
        std::function<fs::path()> make;
        std::wstring roots;  // empty: the system's store
        bool useRoots;
        TrustResult expected;
    } cases[] = {
        {"signed by the trusted publisher", [&] { return Signed("good.exe"); }, L"", true,
         TrustResult::Trusted},
        {"one byte of the program changed",
         [&] {
             const fs::path p = Signed("changed.exe");
             FlipByte(p, 100, true);
             return p;
         },
         L"", true, TrustResult::BadSignature},
        {"signature removed",
         [&] {
             // Nothing is appended, so the file ends without the magic text.
             fs::copy_file("/bin/true", m_dir / "plain.exe");
             return m_dir / "plain.exe";
         },
         L"", true, TrustResult::NotSigned},
        {"signature length beyond the file",
         [&] {
             const fs::path p = Signed("length.exe");
             // Toggling bit 0 of the high byte adds 16777216 to the length, far more than a copy
             // of /bin/true holds.
             FlipByte(p, trailer - 8);  // the high byte of the length
             return p;
         },
         L"", true, TrustResult::Malformed},
        {"signed by a key outside the trusted roots",
         [&] { return Signed("stranger.exe", Signer::Stranger); }, L"", true, TrustResult::UntrustedSigner},
        {"expired certificate", [&] { return Signed("expired.exe", Signer::Expired); }, L"", true,
         TrustResult::Expired},
        {"certificate for TLS, not code signing",
         [&] { return Signed("tls.exe", Signer::NotForCodeSigning); }, L"", true,
         TrustResult::NotForCodeSigning},
        {"test root not in the system store", [&] { return Signed("system.exe"); }, L"", false,
         TrustResult::UntrustedSigner},
        {"trusted roots file missing", [&] { return Signed("noroots.exe"); }, L"/nonexistent/roots.pem",
         false, TrustResult::NoTrustedRoots},
        {"empty file",
         [&] {
             // An empty file is too short for a trailer and reads as unsigned.
             WriteFile(m_dir / "empty.exe", "");
             return m_dir / "empty.exe";
         },
         L"", true, TrustResult::NotSigned},
    };
    for (const auto& c : cases) {
        const fs::path path = c.make();
        // gtest builds the message only when the check fails, so the second Load runs only to name
        // the result it got.
        EXPECT_EQ(Load(path, c.useRoots ? Roots() : c.roots), c.expected)
            << c.label << ": got " << TrustResultName(Load(path, c.useRoots ? Roots() : c.roots));
    }
    EXPECT_EQ(Load(m_dir / "missing.exe", Roots()), TrustResult::Unreadable);
    // A folder path cannot be read as a file and is reported the same way as a file that does not
    // exist.
    EXPECT_EQ(Load(m_dir.Path(), Roots()), TrustResult::Unreadable);
}

TEST_F(SignatureCheck, EveryByteOfTheSignatureBlockCounts) {
    // Damage inside the DER signature, and in the info block's fixed bytes.
    const fs::path der = Signed("der.exe");
    // Forty bytes before the trailer lies inside the DER signature of an unstamped file. Any
    // result other than Trusted passes, since the damage can make the signature either malformed
    // or bad.
    FlipByte(der, 12 + sizeof(kSignatureMagic) - 1 + 40);
    EXPECT_NE(Load(der, Roots()), TrustResult::Trusted);
    const fs::path info = Signed("info.exe");
    FlipByte(info, 12 + sizeof(kSignatureMagic) - 1 - 2);  // the id type (2: PKCS#7)
    EXPECT_EQ(Load(info, Roots()), TrustResult::Malformed);
}

TEST_F(SignatureCheck, WeakDigestsAndEmbeddedContentAreRefused) {
    // Signatures made by hand with other options than the script's, appended the same way.
    const struct {
        const char* label;
        const char* options;
        TrustResult expected;
    } cases[] = {
        {"SHA-256, as the script signs", "-md sha256", TrustResult::Trusted},
        {"SHA-1 digest", "-md sha1", TrustResult::WeakDigest},
        {"content inside the signature", "-md sha256 -nodetach", TrustResult::Malformed},
    };
    for (const auto& c : cases) {
        const fs::path program = m_dir / "program.exe";
        const fs::path der = m_dir / "sig.der";
        fs::copy_file("/bin/true", program, fs::copy_options::overwrite_existing);
        const std::string command =
            std::string("openssl cms -sign -binary ") + c.options + " -in " + program.string() + " -signer " +
            m_keys.CertFile(Signer::Trusted).string() + " -inkey " +
            m_keys.KeyFile(Signer::Trusted).string() + " -certfile " +
            m_keys.ChainFile(Signer::Trusted).string() + " -outform DER -out " + der.string();
        ASSERT_EQ(std::system(command.c_str()), 0) << c.label;
        const std::string signature = ReadFile(der);
        const uint32_t size = static_cast<uint32_t>(signature.size());
        // Eight info bytes, then the signature length with its most significant byte first; a
        // 1500-byte signature adds 00 00 05 DC.
        std::string info("\0\0\2\0\0\0\0\0", 8);
        for (int shift = 24; shift >= 0; shift -= 8)
            info.push_back(static_cast<char>((size >> shift) & 0xFF));
        // Appended in the same layout the signing script uses, so the cases differ only in their
        // openssl options.
        WriteFile(program, ReadFile(program) + signature + info + kSignatureMagic);
        EXPECT_EQ(Load(program, Roots()), c.expected) << c.label;
    }
}

TEST_F(SignatureCheck, SigningScriptRefusesAFileThatIsAlreadySigned) {
    const fs::path path = Signed("twice.exe");
    const std::string before = ReadFile(path);
    EXPECT_FALSE(m_keys.Sign(path));
    // The refused second signing leaves the file byte for byte as it was, and it is still Trusted.
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(Load(path, Roots()), TrustResult::Trusted);
}

namespace {

// The check with a whole policy, through the same held image the installer runs.
class SignaturePolicyCheck : public SignatureCheck {
protected:
    TrustResult Check(const fs::path& path, SignaturePolicy policy) {
        // The policy always checks against the test roots, and the scope puts it in force for
        // Load. The direct check on the file's bytes must agree with the held image.
        policy.roots = Roots();
        CSignaturePolicyScope scope(policy);
        const TrustResult loaded = Load(path, Roots());
        const std::string bytes = ReadFile(path);
        EXPECT_EQ(
            VerifyAppendedSignature(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), policy),
            loaded);
        return loaded;
    }

    static std::string Upper(std::string pin) {
        // Leaves the first seven characters, the length of the sha256: prefix, as they are and
        // capitalises the hex digits after them.
        for (size_t i = 7; i < pin.size(); ++i) pin[i] = static_cast<char>(std::toupper(pin[i]));
        return pin;
    }
    static SignaturePolicy Pinned(const std::string& pins) {
        SignaturePolicy policy;
        policy.pins = ParsePublisherPins(Utf8ToWide(pins));
        return policy;
    }
};

}  // namespace

TEST_F(SignaturePolicyCheck, OnlyThePinnedPublisherPasses) {
    const fs::path good = Signed("good.exe");
    const fs::path other = Signed("other.exe", Signer::Listed);  // same CA, another key and name
    const fs::path stranger = Signed("stranger.exe", Signer::Stranger);
    // A subject pin names the subject and, after the bar, the issuer; both must match. A single
    // malformed entry makes the whole pin text match nothing, so even the right key is refused.
    const std::string subject = "subject:Vantorel Test Publisher|Movelo Test Code Signing CA";
    const struct {
        const char* label;
        std::string pins;
        fs::path file;
        TrustResult expected;
    } cases[] = {
        {"no pins: any publisher under the roots", "", other, TrustResult::Trusted},
        {"the signer's key", m_keys.KeyPin(Signer::Trusted), good, TrustResult::Trusted},
        {"the signer's key in capitals", Upper(m_keys.KeyPin(Signer::Trusted)), good, TrustResult::Trusted},
        {"another key of the same CA", m_keys.KeyPin(Signer::Trusted), other, TrustResult::WrongPublisher},
        {"subject and issuer", subject, good, TrustResult::Trusted},
        {"subject and issuer, signed by another", subject, other, TrustResult::WrongPublisher},
        {"right subject, wrong issuer", "subject:Vantorel Test Publisher|Movelo Test Root", good,
         TrustResult::WrongPublisher},
        {"rollover: the second of two keys",
         m_keys.KeyPin(Signer::Listed) + " ; " + m_keys.KeyPin(Signer::Trusted), good, TrustResult::Trusted},
        {"one malformed pin spoils the text", m_keys.KeyPin(Signer::Trusted) + ";sha256:00", good,
         TrustResult::WrongPublisher},
        {"unknown kind", "issuer:Movelo Test Root", good, TrustResult::WrongPublisher},
        {"a pin does not make an untrusted root trusted", m_keys.KeyPin(Signer::Stranger), stranger,
         TrustResult::UntrustedSigner},
    };
    for (const auto& c : cases) EXPECT_EQ(Check(c.file, Pinned(c.pins)), c.expected) << c.label;
}

TEST(SignaturePolicyText, PinsAndRevocationPolicyParse) {
    // Blanks around entries are dropped, and 64 hex digits a become 32 bytes of 0xaa.
    const auto pins = ParsePublisherPins(L" subject:A B|C ;sha256:" + std::wstring(64, L'a'));
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0].kind, PublisherPin::Kind::Subject);
    EXPECT_EQ(pins[0].subject, "A B");
    EXPECT_EQ(pins[0].issuer, "C");
    EXPECT_EQ(pins[1].keySha256, std::string(32, '\xaa'));
    EXPECT_TRUE(ParsePublisherPins(L"  ").empty());
    // Each malformed text parses to a single entry that matches nothing, even subject A with
    // issuer C.
    for (const wchar_t* bad : {L"subject:A", L"subject:|C", L"subject:A|B|C", L"sha256:xyz", L";", L"a;"}) {
        const auto parsed = ParsePublisherPins(bad);
        ASSERT_EQ(parsed.size(), 1u);
        EXPECT_FALSE(MatchesPublisherPins(parsed, std::string(32, 'a'), "A", "C"));
    }
    // Only FAIL, in any letter case, selects Fail; empty or other text, including failing, means
    // Allow.
    EXPECT_EQ(ParseRevocationOffline(L"FAIL"), RevocationOffline::Fail);
    EXPECT_EQ(ParseRevocationOffline(L"allow"), RevocationOffline::Allow);
    EXPECT_EQ(ParseRevocationOffline(L""), RevocationOffline::Allow);
    EXPECT_EQ(ParseRevocationOffline(L"failing"), RevocationOffline::Allow);
    // The built-in pins are well formed.
    for (const wchar_t* builtIn : {kProductPublisherPins, kFrameworkPublisherPins}) {
        for (const PublisherPin& pin : ParsePublisherPins(builtIn))
            EXPECT_NE(pin.kind, PublisherPin::Kind::Never);
    }
}

// A CA that publishes its revocation list over plain HTTP on loopback.
class SignatureRevocation : public SignaturePolicyCheck {
protected:
    // The crl PKI's list is served from the server's root as ca.crl, the URL that m_crlKeys was
    // created with. An install log is opened so the test can read revocation warnings.
    void SetUp() override {
        ASSERT_TRUE(m_certs.Ok());
        ASSERT_TRUE(m_crlKeys.Ok());
        fs::create_directories(m_server.Root());
        fs::copy_file(m_crlKeys.CrlFile(), m_server.Root() / "ca.crl");
        ASSERT_TRUE(m_server.Start()) << m_server.ErrorLogText();
        ASSERT_TRUE(OpenInstallLog(Utf8ToWide((m_dir / "logs").string())));
    }
    void TearDown() override { CloseInstallLog(); }

    fs::path SignedBy(const std::string& name, Signer signer) {
        const fs::path path = m_dir / name;
        fs::copy_file("/bin/true", path, fs::copy_options::overwrite_existing);
        EXPECT_TRUE(m_crlKeys.Sign(path, signer));
        return path;
    }
    TrustResult CheckCrl(const fs::path& path, RevocationOffline offline) {
        SignaturePolicy policy;
        policy.revocationOffline = offline;
        policy.roots = Utf8ToWide(m_crlKeys.TrustedRoots().string());
        CSignaturePolicyScope scope(policy);
        std::unique_ptr<CSignedImage> image;
        return CSignedImage::Load(Utf8ToWide(path.string()), policy.roots, image);
    }
    std::string LogText() const { return ReadFile(WideToUtf8(InstallLogPath())); }

    // Members are built in declaration order: the port before the server that listens on it, and
    // the server before m_crlKeys, which asks the server for the list's URL.
    int m_nPort = testsupport::FindFreePort();
    testsupport::CTestCertificates m_certs{m_dir / "tls"};
    testsupport::CNginxServer m_server{m_certs, m_dir / "nginx", {m_dir / "www", "", m_nPort}};
    testsupport::CSigningKeys m_crlKeys{m_dir / "crl-pki", m_server.HttpUrl("ca.crl")};
};

TEST_F(SignatureRevocation, RevokedFailsAlwaysAndAnUnreachableListFollowsThePolicy) {
    const fs::path revoked = SignedBy("revoked.exe", Signer::Revoked);
    const fs::path listed = SignedBy("listed.exe", Signer::Listed);
    // A revoked signer fails even under Allow, because the list was fetched and names it.
    EXPECT_EQ(CheckCrl(revoked, RevocationOffline::Allow), TrustResult::Revoked);
    // Fail passes for the listed signer only because the list was fetched, as the access log
    // shows.
    EXPECT_EQ(CheckCrl(listed, RevocationOffline::Fail), TrustResult::Trusted);
    EXPECT_NE(m_server.AccessLogText().find("GET /ca.crl"), std::string::npos) << m_server.AccessLogText();
    // While the list is reachable, no revocation warning is logged.
    EXPECT_EQ(LogText().find("warning: revocation"), std::string::npos) << LogText();

    // A list that is no list, then no server at all.
    WriteFile(m_server.Root() / "ca.crl", "not a revocation list");
    // A list that cannot be parsed counts the same as one that cannot be reached: revocation is
    // unknown, and Fail refuses.
    EXPECT_EQ(CheckCrl(listed, RevocationOffline::Fail), TrustResult::RevocationUnknown);
    m_server.Stop();
    EXPECT_EQ(CheckCrl(listed, RevocationOffline::Fail), TrustResult::RevocationUnknown);
    EXPECT_EQ(CheckCrl(listed, RevocationOffline::Allow), TrustResult::Trusted);
    // Under Allow an unknown state passes, even for the revoked signer, and leaves a warning
    // naming the publisher in the install log.
    EXPECT_EQ(CheckCrl(revoked, RevocationOffline::Allow), TrustResult::Trusted);  // it cannot be known
    EXPECT_NE(LogText().find("warning: revocation of \"Vantorel Listed Publisher\" unknown"),
              std::string::npos)
        << LogText();
}

TEST_F(SignatureRevocation, AListSignedByAnotherCaDoesNotCount) {
    // The stranger PKI's list, served where the signer's CA points: signed by the wrong issuer.
    const fs::path listed = SignedBy("listed.exe", Signer::Listed);
    testsupport::CSigningKeys other{m_dir / "other-pki", m_server.HttpUrl("ca.crl")};
    ASSERT_TRUE(other.Ok());
    fs::copy_file(other.CrlFile(), m_server.Root() / "ca.crl", fs::copy_options::overwrite_existing);
    // A list signed by another CA is not taken as the signer's list, so the state stays unknown.
    EXPECT_EQ(CheckCrl(listed, RevocationOffline::Fail), TrustResult::RevocationUnknown);
}

TEST_F(SignaturePolicyCheck, ATimeStampFromATrustedAuthorityMovesTheCheckToItsTime) {
    const time_t now = std::time(nullptr);
    const time_t whileValid = now - 10 * 24 * 3600;  // the expired certificate's validity: -30 d .. -1 d
    testsupport::CTimeStampServer past(m_keys.TsaCertFile(), m_keys.TsaKeyFile(), whileValid);
    testsupport::CTimeStampServer present(m_keys.TsaCertFile(), m_keys.TsaKeyFile(), now);
    testsupport::CSigningKeys otherPki{m_dir / "other-pki"};
    // Same time as past, but its certificate comes from another PKI whose roots the check does not
    // trust.
    testsupport::CTimeStampServer outsider(otherPki.TsaCertFile(), otherPki.TsaKeyFile(), whileValid);
    ASSERT_TRUE(past.Ok() && present.Ok() && outsider.Ok() && otherPki.Ok());

    const auto stamped = [&](const std::string& name, Signer signer, const std::string& tsa) {
        const fs::path path = m_dir / name;
        fs::copy_file("/bin/true", path, fs::copy_options::overwrite_existing);
        EXPECT_TRUE(m_keys.Sign(path, signer, tsa)) << name;
        return path;
    };
    const struct {
        const char* label;
        fs::path file;
        TrustResult expected;
    } cases[] = {
        {"expired, stamped while it was valid", stamped("past.exe", Signer::Expired, past.Url()),
         TrustResult::Trusted},
        {"expired, not stamped", stamped("plain.exe", Signer::Expired, ""), TrustResult::Expired},
        {"expired, stamped after it ended", stamped("late.exe", Signer::Expired, present.Url()),
         TrustResult::Expired},
        {"expired, stamped by an authority nobody trusts",
         stamped("outsider.exe", Signer::Expired, outsider.Url()), TrustResult::Expired},
        {"valid, stamped now", stamped("valid.exe", Signer::Trusted, present.Url()), TrustResult::Trusted},
    };
    for (const auto& c : cases) EXPECT_EQ(Check(c.file, SignaturePolicy{}), c.expected) << c.label;
    // Only past.exe was stamped by the past server, so that server answered exactly one request.
    EXPECT_EQ(past.Requests(), 1);

    // The token belongs to its signature: a token moved onto another file's signature is not valid
    // for it, and a token length beyond the file is malformed.
    const std::string stampedBytes = ReadFile(cases[0].file);
    const std::string plainBytes = ReadFile(cases[1].file);
    const size_t trailer = 12 + sizeof(kSignatureMagic) - 1;
    const auto u32 = [](const std::string& b, size_t at) {
        return (uint32_t{uint8_t(b[at])} << 24) | (uint32_t{uint8_t(b[at + 1])} << 16) |
               (uint32_t{uint8_t(b[at + 2])} << 8) | uint32_t{uint8_t(b[at + 3])};
    };
    // Info bytes 5 to 7 hold the token length as a big-endian 24-bit number; the token sits just
    // before the trailer.
    const size_t tokenSize = (size_t{uint8_t(stampedBytes[stampedBytes.size() - trailer + 5])} << 16) |
                             (size_t{uint8_t(stampedBytes[stampedBytes.size() - trailer + 6])} << 8) |
                             uint8_t(stampedBytes[stampedBytes.size() - trailer + 7]);
    ASSERT_GT(tokenSize, 0u);
    const std::string token = stampedBytes.substr(stampedBytes.size() - trailer - tokenSize, tokenSize);
    // The stamped file's token goes between the plain file's signature and its trailer, and the
    // length bytes are set to match; a 3000-byte token, for example, gives 00 0B B8.
    std::string moved = plainBytes.substr(0, plainBytes.size() - trailer) + token +
                        plainBytes.substr(plainBytes.size() - trailer);
    const size_t info = moved.size() - trailer;
    moved[info + 5] = static_cast<char>(tokenSize >> 16);
    moved[info + 6] = static_cast<char>(tokenSize >> 8);
    moved[info + 7] = static_cast<char>(tokenSize);
    // The signature length in info bytes 8 to 11 is left untouched, so only the token differs from
    // the plain file.
    ASSERT_EQ(u32(moved, info + 8), u32(plainBytes, plainBytes.size() - trailer + 8));
    WriteFile(m_dir / "moved.exe", moved);
    // The token does not belong to this signature, so no stamp time applies and the expired
    // certificate fails.
    EXPECT_EQ(Check(m_dir / "moved.exe", SignaturePolicy{}), TrustResult::Expired);
    // With 0x7f in the top byte, the token length becomes at least 0x7F0000 bytes, which is longer
    // than the file.
    moved[info + 5] = '\x7f';
    WriteFile(m_dir / "beyond.exe", moved);
    EXPECT_EQ(Check(m_dir / "beyond.exe", SignaturePolicy{}), TrustResult::Malformed);
}
