// The Windows signature check and the checked-bytes start, with a small peer Authenticode-signed
// at build time in several ways (tests/support/sign-windows-test-programs.sh). Linux checks its
// own signature form (tests/runners/SignatureCheckTest.cpp); the outcomes here are the same
// TrustResult values for the same faults, and where Windows and Wine differ the test says so.
#include <gtest/gtest.h>
#include <windows.h>

// After windows.h, which they need.
#include <softpub.h>
#include <wintrust.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/InstallLog.h"
#include "platform/Process.h"
#include "platform/Services.h"
#include "platform/ShellFolders.h"
#include "platform/SignatureCheck.h"
#include "platform/SignaturePolicy.h"
#include "platform/SignedImage.h"
#include "platform/TextConv.h"
#include "support/NginxServer.h"
#include "support/ScratchDir.h"
#include "support/TestCertificates.h"

using namespace platform;
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

const fs::path kSigned = MOVELO_SIGNED_PROGRAMS;
constexpr int kCheckedMarker = 41;      // the exit code of the program that was signed and checked
constexpr int kReplacementMarker = 42;  // ... of the one put in its place afterwards

bool UnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// WinVerifyTrust's own answer for the file, as the check asks it (no UI, no revocation).
LONG WinVerifyTrustSays(const fs::path& file) {
    const std::wstring path = file.wstring();
    WINTRUST_FILE_INFO info{};
    info.cbStruct = sizeof info;
    info.pcwszFilePath = path.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &info;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return status;
}

class WindowsSignature : public ::testing::Test {
protected:
    // The private temporary folder, where the checked copies go, is this test's own.
    void SetUp() override {
        m_previous = SetShellFolders(std::make_shared<CWindowsShellFolders>(m_dir.Path().wstring()));
    }
    void TearDown() override { SetShellFolders(m_previous); }

    // One of the signed programs, copied into this test's folder as `name`.
    fs::path Copy(const std::string& from, const fs::path& name) {
        const fs::path path = m_dir.Path() / name;
        fs::create_directories(path.parent_path());
        fs::copy_file(kSigned / from, path, fs::copy_options::overwrite_existing);
        return path;
    }

    TrustResult Load(const fs::path& path, const std::wstring& roots, std::string* signer = nullptr) {
        std::unique_ptr<CSignedImage> image;
        const TrustResult result = CSignedImage::Load(path.wstring(), roots, image, signer);
        EXPECT_EQ(image != nullptr, result == TrustResult::Trusted);
        return result;
    }

    // The files in the private temporary folder: the copies held, or left behind.
    std::vector<fs::path> FilesInTemp() {
        std::wstring temp;
        EXPECT_TRUE(ShellFolders()->TempFolder(temp));
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(temp))
            if (entry.is_regular_file()) files.push_back(entry.path());
        return files;
    }

    static std::wstring Roots(const char* name = "root.pem") { return (kSigned / name).wstring(); }

    testsupport::ScratchDir m_dir;
    std::shared_ptr<IShellFolders> m_previous;
};

}  // namespace

TEST_F(WindowsSignature, OnlyAnUntouchedProgramSignedForCodeSigningUnderATrustedRootPasses) {
    const struct {
        const char* label;
        std::function<fs::path()> make;
        std::wstring roots;
        TrustResult expected;
    } cases[] = {
        {"signed by the trusted publisher, in a folder with non-ASCII letters",
         [&] { return Copy("trusted.exe", L"J\u00fcrgen \u65e5\u672c\\MoveloSetup.exe"); }, Roots(),
         TrustResult::Trusted},
        {"one byte of the program changed after signing",
         [&] {
             const fs::path p = Copy("trusted.exe", "tampered.exe");
             std::string bytes = ReadFile(p);
             bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
             WriteFile(p, bytes);
             return p;
         },
         Roots(), TrustResult::BadSignature},
        {"not signed", [&] { return Copy("unsigned.exe", "unsigned.exe"); }, Roots(), TrustResult::NotSigned},
        {"signed under a CA nobody here trusts", [&] { return Copy("stranger.exe", "stranger.exe"); },
         Roots(), TrustResult::UntrustedSigner},
        {"the trusted publisher, but only the stranger's root is trusted",
         [&] { return Copy("trusted.exe", "other-roots.exe"); }, Roots("stranger-root.pem"),
         TrustResult::UntrustedSigner},
        {"the test root is in no system store", [&] { return Copy("trusted.exe", "system.exe"); }, L"",
         TrustResult::UntrustedSigner},
        {"certificate out of its validity period", [&] { return Copy("expired.exe", "expired.exe"); },
         Roots(), TrustResult::Expired},
        {"certificate for TLS servers, not code signing",
         [&] { return Copy("wrong-usage.exe", "wrong-usage.exe"); }, Roots(), TrustResult::NotForCodeSigning},
        {"SHA-1 digests only", [&] { return Copy("sha1.exe", "sha1.exe"); }, Roots(),
         TrustResult::WeakDigest},
        {"trusted roots file missing", [&] { return Copy("trusted.exe", "noroots.exe"); },
         (m_dir.Path() / "missing.pem").wstring(), TrustResult::NoTrustedRoots},
        {"trusted roots file without a certificate",
         [&] {
             WriteFile(m_dir / "empty.pem", "no certificate here\n");
             return Copy("trusted.exe", "emptyroots.exe");
         },
         (m_dir.Path() / "empty.pem").wstring(), TrustResult::NoTrustedRoots},
        {"empty file",
         [&] {
             WriteFile(m_dir / "empty.exe", "");
             return m_dir / "empty.exe";
         },
         Roots(), TrustResult::NotSigned},
        {"text, no program",
         [&] {
             WriteFile(m_dir / "notes.exe", "MZ is not enough\r\n");
             return m_dir / "notes.exe";
         },
         Roots(), TrustResult::NotSigned},
    };
    for (const auto& c : cases) {
        const fs::path path = c.make();
        const TrustResult result = Load(path, c.roots);
        EXPECT_EQ(result, c.expected) << c.label << ": got " << TrustResultName(result);
        EXPECT_TRUE(FilesInTemp().empty()) << c.label << ": the copy is gone with the image";
    }
    EXPECT_EQ(Load(m_dir / "missing.exe", Roots()), TrustResult::Unreadable);
    EXPECT_EQ(Load(m_dir.Path(), Roots()), TrustResult::Unreadable);
}

TEST_F(WindowsSignature, DamageToTheEmbeddedSignatureIsRefused) {
    const struct {
        const char* label;
        std::function<void(std::string&)> damage;
        std::optional<TrustResult> expected;  // none: any refusal (which certificate the byte hits varies)
    } cases[] = {
        // The signer's signature value ends the entry, before at most seven bytes of padding.
        {"a byte of the signer's signature value", [](std::string& b) { b[b.size() - 20] ^= 0x01; },
         TrustResult::BadSignature},
        {"a byte of the certificates it carries", [](std::string& b) { b[b.size() - 1200] ^= 0x01; },
         std::nullopt},
        {"the entry cut short", [](std::string& b) { b.resize(b.size() - 100); }, TrustResult::Malformed},
    };
    for (const auto& c : cases) {
        const fs::path path = Copy("trusted.exe", "damaged.exe");
        std::string bytes = ReadFile(path);
        c.damage(bytes);
        WriteFile(path, bytes);
        const TrustResult result = Load(path, Roots());
        if (c.expected)
            EXPECT_EQ(result, *c.expected) << c.label << ": got " << TrustResultName(result);
        else
            EXPECT_NE(result, TrustResult::Trusted) << c.label;
    }
}

TEST_F(WindowsSignature, TheSignerIsNamedTrustedOrNot) {
    const struct {
        const char* file;
        const char* signer;
    } cases[] = {
        {"trusted.exe", "Vantorel Test Publisher"},
        {"stranger.exe", "Stranger Publisher"},
        {"expired.exe", "Vantorel Expired Publisher"},
        {"unsigned.exe", ""},
    };
    for (const auto& c : cases) {
        std::string signer = "left over";
        Load(Copy(c.file, c.file), Roots(), &signer);
        EXPECT_EQ(signer, c.signer) << c.file;
    }
}

TEST_F(WindowsSignature, AnUntrustedCaIsRefusedByOurChainCheckWhateverWinVerifyTrustSays) {
    const fs::path stranger = Copy("stranger.exe", "stranger.exe");
    const LONG says = WinVerifyTrustSays(stranger);
    if (UnderWine()) {
        // Wine's WinVerifyTrust checks the digest and the signature, not whom to trust: it
        // accepts this file, so the refusal below is our own chain check's.
        EXPECT_EQ(says, ERROR_SUCCESS);
    } else {
        EXPECT_NE(says, ERROR_SUCCESS) << "Windows knows no test root";
    }
    EXPECT_EQ(Load(stranger, Roots()), TrustResult::UntrustedSigner);
    // And the digest check is WinVerifyTrust's on both.
    std::string bytes = ReadFile(stranger);
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
    WriteFile(stranger, bytes);
    EXPECT_EQ(WinVerifyTrustSays(stranger), TRUST_E_BAD_DIGEST);
}

TEST_F(WindowsSignature, TheCheckedBytesRunWhenTheFileIsReplacedAfterTheCheck) {
    const fs::path setup = Copy("trusted.exe", "MoveloSetup.exe");
    std::unique_ptr<CSignedImage> image;
    ASSERT_EQ(CSignedImage::Load(setup.wstring(), Roots(), image), TrustResult::Trusted);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Path(), setup.wstring());
    EXPECT_EQ(image->Size(), fs::file_size(setup));

    // Another program, validly signed by the same publisher, takes the file's place.
    ASSERT_NO_THROW(Copy("replacement.exe", "MoveloSetup.exe"));
    auto process = CProcess::Start(*image, {setup.wstring(), L"/q"});
    ASSERT_TRUE(process);
    ASSERT_TRUE(process->Wait(30000));
    EXPECT_EQ(process->ExitCode(), kCheckedMarker) << "the checked bytes ran";

    // The replacement is a good program in its own right: a new check runs it.
    std::unique_ptr<CSignedImage> again;
    ASSERT_EQ(CSignedImage::Load(setup.wstring(), Roots(), again), TrustResult::Trusted);
    auto replacement = CProcess::Start(*again, {setup.wstring()});
    ASSERT_TRUE(replacement);
    ASSERT_TRUE(replacement->Wait(30000));
    EXPECT_EQ(replacement->ExitCode(), kReplacementMarker);
}

TEST_F(WindowsSignature, TheHeldCopyCannotBeChangedAndGoesWithTheImage) {
    const fs::path setup = Copy("trusted.exe", "MoveloSetup.exe");
    std::unique_ptr<CSignedImage> image;
    ASSERT_EQ(CSignedImage::Load(setup.wstring(), Roots(), image), TrustResult::Trusted);
    const std::vector<fs::path> copies = FilesInTemp();
    ASSERT_EQ(copies.size(), 1u);
    const fs::path copy = copies[0];
    EXPECT_EQ(copy.filename(), "MoveloSetup.exe") << "the process shows the setup's own name";
    EXPECT_TRUE(ReadFile(copy) == ReadFile(setup)) << "the copy holds the checked bytes";

    // Nobody can write, replace, rename or delete the copy while the image holds it.
    const HANDLE writer = ::CreateFileW(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) ::CloseHandle(writer);
    EXPECT_FALSE(::DeleteFileW(copy.c_str()));
    const std::wstring moved = copy.wstring() + L".moved";
    EXPECT_FALSE(::MoveFileExW(copy.c_str(), moved.c_str(), 0));
    const std::wstring unsignedCopy = (m_dir.Path() / "unsigned-source.exe").wstring();
    fs::copy_file(kSigned / "unsigned.exe", unsignedCopy);
    EXPECT_FALSE(::MoveFileExW(unsignedCopy.c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(ReadFile(copy) == ReadFile(setup)) << "the copy is unchanged";

    auto process = CProcess::Start(*image, {setup.wstring()});
    ASSERT_TRUE(process);
    ASSERT_TRUE(process->Wait(30000));
    EXPECT_EQ(process->ExitCode(), kCheckedMarker);
    image.reset();
    EXPECT_TRUE(FilesInTemp().empty()) << "the copy is deleted with the image";
    EXPECT_TRUE(fs::exists(setup)) << "the download itself stays";
}

namespace {

// The check under a whole policy, as the installer makes it for a setup.
class WindowsSignaturePolicy : public WindowsSignature {
protected:
    TrustResult Check(const char* file, SignaturePolicy policy, std::string* signer = nullptr) {
        if (policy.roots.empty() && m_bOwnRoots) policy.roots = Roots();
        const CSignaturePolicyScope scope(policy);
        return Load(Copy(file, file), policy.roots, signer);
    }
    static std::string Text(const char* name) {
        std::string text = ReadFile(kSigned / name);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }
    static SignaturePolicy Pinned(const std::string& pins) {
        SignaturePolicy policy;
        policy.pins = ParsePublisherPins(Utf8ToWide(pins));
        return policy;
    }

    bool m_bOwnRoots = true;
};

}  // namespace

TEST_F(WindowsSignaturePolicy, OnlyThePinnedPublisherPasses) {
    const std::string subject = "subject:Vantorel Test Publisher|Movelo Test Code Signing CA";
    const struct {
        const char* label;
        std::string pins;
        const char* file;
        TrustResult expected;
    } cases[] = {
        {"no pins", "", "listed.exe", TrustResult::Trusted},
        {"the signer's key", Text("signer.pin"), "trusted.exe", TrustResult::Trusted},
        {"another key of the same CA", Text("signer.pin"), "listed.exe", TrustResult::WrongPublisher},
        {"subject and issuer", subject, "trusted.exe", TrustResult::Trusted},
        {"subject and issuer, signed by another", subject, "listed.exe", TrustResult::WrongPublisher},
        {"right subject, wrong issuer", "subject:Vantorel Test Publisher|Movelo Test Root", "trusted.exe",
         TrustResult::WrongPublisher},
        {"rollover: the second of two keys", Text("listed.pin") + ";" + Text("signer.pin"), "trusted.exe",
         TrustResult::Trusted},
        {"a malformed pin text", "sha256:12", "trusted.exe", TrustResult::WrongPublisher},
        {"the built-in framework pins", WideToUtf8(kFrameworkPublisherPins), "trusted.exe",
         TrustResult::WrongPublisher},
        {"a pin does not make an untrusted root trusted", subject, "stranger.exe",
         TrustResult::UntrustedSigner},
    };
    for (const auto& c : cases) {
        SignaturePolicy policy = Pinned(c.pins);
        policy.checkRevocation = false;
        const TrustResult result = Check(c.file, policy);
        EXPECT_EQ(result, c.expected) << c.label << ": got " << TrustResultName(result);
    }
}

TEST_F(WindowsSignaturePolicy, OneStrongSignatureAmongNestedOnesIsEnough) {
    const struct {
        const char* file;
        TrustResult expected;
        const char* signer;
    } cases[] = {
        {"nested.exe", TrustResult::Trusted, "Vantorel Test Publisher"},  // SHA-1, nested SHA-256
        {"nested-sha1.exe", TrustResult::WeakDigest, "Vantorel Test Publisher"},
        {"sha1.exe", TrustResult::WeakDigest, "Vantorel Test Publisher"},
        {"nested-stranger.exe", TrustResult::Trusted, "Vantorel Test Publisher"},  // stranger, nested trusted
    };
    for (const auto& c : cases) {
        std::string signer;
        const TrustResult result = Check(c.file, SignaturePolicy{}, &signer);
        EXPECT_EQ(result, c.expected) << c.file << ": got " << TrustResultName(result);
        EXPECT_EQ(signer, c.signer) << c.file;
    }
    // The nested signature is checked against the file on its own: a changed byte fails it even
    // where the primary (SHA-1) signature is not the one that counts.
    const fs::path nested = Copy("nested.exe", "nested-changed.exe");
    std::string bytes = ReadFile(nested);
    bytes[bytes.size() / 3] = static_cast<char>(bytes[bytes.size() / 3] ^ 0x01);
    WriteFile(nested, bytes);
    EXPECT_NE(Load(nested, Roots()), TrustResult::Trusted);
    // With the stranger's primary signature: a wrong publisher pin refuses the nested one too.
    EXPECT_EQ(Check("nested-stranger.exe", Pinned(Text("listed.pin"))), TrustResult::WrongPublisher);
}

TEST_F(WindowsSignaturePolicy, ATimeStampFromATrustedAuthorityMovesTheCheckToItsTime) {
    const struct {
        const char* file;
        TrustResult expected;
    } cases[] = {
        {"expired-stamped.exe", TrustResult::Trusted},         // stamped in June 2024, while valid
        {"expired.exe", TrustResult::Expired},                 // the same signer, no stamp
        {"expired-late-stamp.exe", TrustResult::Expired},      // stamped in June 2025, after it ended
        {"expired-outsider-stamp.exe", TrustResult::Expired},  // stamped by an authority nobody trusts
    };
    for (const auto& c : cases) {
        const TrustResult result = Check(c.file, SignaturePolicy{});
        EXPECT_EQ(result, c.expected) << c.file << ": got " << TrustResultName(result);
    }
}

// A root the user added to the user's store must not count when elevated. Wine cannot show it:
// its "Root" system store does not keep certificates added to it (seen with
// CertAddEncodedCertificateToStore, in the same process and the next), and Windows asks the user
// before adding one. What can be shown: with the machine's store the test root is refused, and the
// check names no other reason.
TEST_F(WindowsSignaturePolicy, TheMachinesStoreDoesNotKnowTheTestRoot) {
    m_bOwnRoots = false;
    SignaturePolicy elevated;
    elevated.useMachineStores = true;
    elevated.checkRevocation = false;
    EXPECT_EQ(Check("trusted.exe", elevated), TrustResult::UntrustedSigner);
}

namespace {

// The intermediate's revocation list, served over plain HTTP where the certificates say.
class WindowsSignatureRevocation : public WindowsSignaturePolicy {
protected:
    void SetUp() override {
        WindowsSignaturePolicy::SetUp();
        const std::string url = Text("crl-url.txt");  // http://localhost:PORT/ca.crl
        const size_t colon = url.rfind(':');
        m_nPort = std::stoi(url.substr(colon + 1));
        ASSERT_TRUE(m_certs.Ok());
        fs::create_directories(m_www);
        fs::copy_file(kSigned / "ca.crl", m_www / "ca.crl");
        ASSERT_TRUE(OpenInstallLog((m_dir.Path() / "logs").wstring()));
    }
    void TearDown() override {
        CloseInstallLog();
        WindowsSignaturePolicy::TearDown();
    }
    bool StartServer() {
        m_pServer = std::make_unique<testsupport::CNginxServer>(
            m_certs, m_dir.Path() / "nginx", testsupport::CNginxServer::Options{m_www, "", m_nPort, 1});
        return m_pServer->Start();
    }
    TrustResult CheckCrl(const char* file, RevocationOffline offline) {
        SignaturePolicy policy;
        policy.revocationOffline = offline;
        return Check(file, policy);
    }
    std::string LogText() const { return ReadFile(fs::path(InstallLogPath())); }

    int m_nPort = 0;
    fs::path m_www = m_dir.Path() / "www";
    testsupport::CTestCertificates m_certs{m_dir.Path() / "tls"};
    std::unique_ptr<testsupport::CNginxServer> m_pServer;
};

}  // namespace

TEST_F(WindowsSignatureRevocation, RevokedFailsAndAnUnreachableListFollowsThePolicy) {
    // No server first, so that nothing of the list is cached yet.
    EXPECT_EQ(CheckCrl("listed.exe", RevocationOffline::Fail), TrustResult::RevocationUnknown);
    EXPECT_EQ(CheckCrl("listed.exe", RevocationOffline::Allow), TrustResult::Trusted);
    EXPECT_NE(LogText().find("warning: revocation of \"Vantorel Listed Publisher\" unknown"),
              std::string::npos)
        << LogText();

    ASSERT_TRUE(StartServer()) << m_pServer->ErrorLogText();
    EXPECT_EQ(CheckCrl("revoked.exe", RevocationOffline::Allow), TrustResult::Revoked);
    EXPECT_EQ(CheckCrl("listed.exe", RevocationOffline::Fail), TrustResult::Trusted);
    EXPECT_NE(m_pServer->AccessLogText().find("GET /ca.crl"), std::string::npos)
        << m_pServer->AccessLogText();
}

#ifdef MOVELO_SHIPPED_EXE
TEST(WindowsShippedExe, IsSignedAndTimeStampedForOurOwnCheck) {
    testsupport::ScratchDir dir;
    ASSERT_TRUE(OpenInstallLog((dir.Path() / "logs").wstring()));
    const HANDLE file = ::CreateFileW(MOVELO_SHIPPED_EXE, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SignaturePolicy policy;
    policy.roots = MOVELO_SHIPPED_ROOTS;
    policy.pins = ParsePublisherPins(L"subject:Vantorel Test Publisher|Movelo Test Code Signing CA");
    std::string signer;
    const TrustResult result =
        VerifyFileSignature(reinterpret_cast<intptr_t>(file), MOVELO_SHIPPED_EXE, policy, &signer);
    ::CloseHandle(file);
    const std::string log = ReadFile(fs::path(InstallLogPath()));
    CloseInstallLog();
    EXPECT_EQ(result, TrustResult::Trusted) << TrustResultName(result);
    EXPECT_EQ(signer, "Vantorel Test Publisher");
    EXPECT_NE(log.find("checked at the time stamp's time"), std::string::npos) << log;
}
#endif
