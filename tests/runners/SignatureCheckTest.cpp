#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/SignatureCheck.h"
#include "platform/SignedImage.h"
#include "platform/TextConv.h"
#include "support/ScratchDir.h"
#include "support/SigningKeys.h"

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
        fs::copy_file("/bin/true", path, fs::copy_options::overwrite_existing);
        EXPECT_TRUE(m_keys.Sign(path, signer));
        return path;
    }

    TrustResult Load(const fs::path& path, const std::wstring& roots) {
        std::unique_ptr<CSignedImage> image;
        const TrustResult result = CSignedImage::Load(Utf8ToWide(path.string()), roots, image);
        EXPECT_EQ(image != nullptr, result == TrustResult::Trusted);
        return result;
    }

    std::wstring Roots() const { return Utf8ToWide(m_keys.TrustedRoots().string()); }

    testsupport::ScratchDir m_dir;
    testsupport::CSigningKeys m_keys{m_dir / "pki"};
};

void FlipByte(const fs::path& path, size_t offsetFromEnd, bool fromStart = false) {
    std::string bytes = ReadFile(path);
    const size_t at = fromStart ? offsetFromEnd : bytes.size() - offsetFromEnd;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    WriteFile(path, bytes);
}

}  // namespace

TEST_F(SignatureCheck, OnlyAnUntouchedFileSignedForCodeSigningUnderATrustedRootPasses) {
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
             fs::copy_file("/bin/true", m_dir / "plain.exe");
             return m_dir / "plain.exe";
         },
         L"", true, TrustResult::NotSigned},
        {"signature length beyond the file",
         [&] {
             const fs::path p = Signed("length.exe");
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
             WriteFile(m_dir / "empty.exe", "");
             return m_dir / "empty.exe";
         },
         L"", true, TrustResult::NotSigned},
    };
    for (const auto& c : cases) {
        const fs::path path = c.make();
        EXPECT_EQ(Load(path, c.useRoots ? Roots() : c.roots), c.expected)
            << c.label << ": got " << TrustResultName(Load(path, c.useRoots ? Roots() : c.roots));
    }
    EXPECT_EQ(Load(m_dir / "missing.exe", Roots()), TrustResult::Unreadable);
    EXPECT_EQ(Load(m_dir.Path(), Roots()), TrustResult::Unreadable);
}

TEST_F(SignatureCheck, EveryByteOfTheSignatureBlockCounts) {
    // Damage inside the DER signature, and in the info block's fixed bytes.
    const fs::path der = Signed("der.exe");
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
        {"SHA-1 digest", "-md sha1", TrustResult::BadSignature},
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
        std::string info("\0\0\2\0\0\0\0\0", 8);
        for (int shift = 24; shift >= 0; shift -= 8)
            info.push_back(static_cast<char>((size >> shift) & 0xFF));
        WriteFile(program, ReadFile(program) + signature + info + kSignatureMagic);
        EXPECT_EQ(Load(program, Roots()), c.expected) << c.label;
    }
}

TEST_F(SignatureCheck, SigningScriptRefusesAFileThatIsAlreadySigned) {
    const fs::path path = Signed("twice.exe");
    const std::string before = ReadFile(path);
    EXPECT_FALSE(m_keys.Sign(path));
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(Load(path, Roots()), TrustResult::Trusted);
}
