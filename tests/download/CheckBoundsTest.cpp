// No answer is too large, and each outside refusal is named: the update check of a body of 2 GiB,
// of one without end, or of headers without end fails as "too large" within its time limit and
// with the memory of a normal check (download_one --check as a child, its peak RSS from the
// system); a proxy that answers 407 is named as such; the digests the check names are read.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "DownloadOneChild.h"
#include "HttpsFixture.h"
#include "download/ExpectedDigest.h"
#include "download/UpdateCheck.h"
#include "platform/ProfileSection.h"

using testsupport::EFault;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The check's transfer is limited to 3 s; the child adds its start and the probes' time.
constexpr auto kCheckLimit = std::chrono::seconds(20);
// Peak memory may exceed a normal check's by this much at most: the cap is 64 KiB, so anything
// near this is a body kept whole.
constexpr long kMarginKiB = 8 * 1024;

constexpr char kSetupDigest[] = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

class CheckBounds : public HttpsFixture {
protected:
    // Runs the check alone in a child; its output in `output`, its peak RSS in `peakKiB`.
    int RunCheck(const std::string& url, std::string& output, long& peakKiB,
                 std::chrono::steady_clock::duration& took) {
        CDownloadOneChild child;
        const auto log = m_scratch.Dir() / "check.log";
        const auto start = std::chrono::steady_clock::now();
        if (!child.StartCheck(url, m_certs->CaFile(), log)) return -2;
        const int code = child.Wait(kCheckLimit);
        took = std::chrono::steady_clock::now() - start;
        output = ReadFile(log);
        peakKiB = child.PeakRssKiB();
        return code;
    }
};

struct HugeCase {
    const char* name;
    EFault fault;
};

TEST_F(CheckBounds, HugeOrEndlessAnswersFailAsTooLargeWithTheMemoryOfANormalCheck) {
    auto& server = StartFaultServer();
    server.SetFile("/setup.exe", PatternBytes(1000));
    server.SetFile("/movelo.ini", "[Movelo]\nCheckUpdateDownLoadUrl=" + server.Url("setup.exe") + "\n");
    std::string output;
    long normalKiB = -1;
    std::chrono::steady_clock::duration took{};
    ASSERT_EQ(RunCheck(server.Url("movelo.ini"), output, normalKiB, took), 0) << output;
    EXPECT_NE(output.find("check: 1 addresses, none"), std::string::npos) << output;

    for (const HugeCase& c :
         {HugeCase{"2 GiB body", EFault::HugeBody}, HugeCase{"endless chunked body", EFault::EndlessChunked},
          HugeCase{"endless headers", EFault::EndlessHeaders}}) {
        SCOPED_TRACE(c.name);
        server.PushGetFault(c.fault);
        long peakKiB = -1;
        EXPECT_EQ(RunCheck(server.Url("movelo.ini"), output, peakKiB, took), 1) << output;
        EXPECT_NE(output.find("check: 0 addresses, check-too-large"), std::string::npos) << output;
        EXPECT_LT(took, kCheckLimit);
        if (normalKiB > 0 && peakKiB > 0) {
            EXPECT_LT(peakKiB, normalKiB + kMarginKiB) << "normal check: " << normalKiB << " KiB";
        }
    }
    // Nothing of the answers stayed in the child's temporary folder: it was its own; the server saw
    // only the checks (no probe followed a refused answer).
    EXPECT_EQ(server.CountRequests("HEAD"), 1u);
}

// A proxy that asks for credentials is named, for the check and for a file's probe alike.
TEST_F(CheckBounds, AProxyAskingForCredentialsIsNamed) {
    auto& server = StartFaultServer();
    server.SetFile("/movelo.ini", "[Movelo]\nCheckUpdateDownLoadUrl=" + server.Url("setup.exe") + "\n");
    const int proxyPort = server.StartRefusingProxy();
    ASSERT_GT(proxyPort, 0);
    const std::string proxy = "http://127.0.0.1:" + std::to_string(proxyPort);
    // libcurl takes the proxy from the environment; no_proxy would send loopback past it.
#ifdef _WIN32
    _putenv_s("https_proxy", proxy.c_str());
    _putenv_s("no_proxy", "");
    _putenv_s("NO_PROXY", "");
#else
    ::setenv("https_proxy", proxy.c_str(), 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
#endif
    FailureReason failure;
    const UrlSizeMap map = RunUpdateCheck(server.Url("movelo.ini"), &failure);
    const RemoteFileFacts probe = ProbeAddress(server.Url("setup.exe"));
    EXPECT_EQ(probe.nSize, 0u);
    const FailureReason probeFailure = probe.failure;
#ifdef _WIN32
    _putenv_s("https_proxy", "");
#else
    ::unsetenv("https_proxy");
#endif
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(failure.kind, FailureClass::ProxyAuthRequired) << DescribeFailure(failure);
    EXPECT_EQ(probeFailure.kind, FailureClass::ProxyAuthRequired) << DescribeFailure(probeFailure);
    EXPECT_EQ(probeFailure.file, "setup.exe");
    // The proxy was asked (a CONNECT), the server never.
    EXPECT_GE(server.CountRequests("CONNECT"), 2u);
    EXPECT_EQ(server.CountRequests("GET"), 0u);
}

TEST_F(CheckBounds, DigestKeysAreReadBesideTheAddresses) {
    const auto file = m_scratch.Dir() / "installFile.ini";
    WriteFile(file,
              std::string("[Movelo]\nCheckUpdateDownLoadUrl=https://h/MoveloSetup.exe\n") +
                  "MoveloSetup.exe.sha256=" + kSetupDigest + "\n" +
                  "NDP452-KB2901954-Web.exe.sha256=not-a-digest\n"
                  "Other.exe.sha256=" +
                  std::string(kSetupDigest).substr(1) + "\n" +
                  "Upper.exe.sha256=9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08\n" +
                  "[Other]\nSkipped.exe.sha256=" + kSetupDigest + "\n");
    std::string offline;
    UrlSizeMap map;
    DigestMap digests;
    ASSERT_TRUE(ReadUpdateCheckFile(platform::FromPath(file), offline, map, &digests));
    EXPECT_EQ(map, (UrlSizeMap{{"https://h/MoveloSetup.exe", 0}}));
    ASSERT_EQ(digests.size(), 2u);
    EXPECT_EQ(Sha256Hex(digests.at("MoveloSetup.exe")), kSetupDigest);
    EXPECT_EQ(Sha256Hex(digests.at("Upper.exe")), kSetupDigest);
}

// The profile reader reads no further than its limit, whoever asks: a section past it is not seen.
TEST_F(CheckBounds, AProfilePastTheReadersLimitIsNotRead) {
    const auto file = m_scratch.Dir() / "installFile.ini";
    const std::string section = "[Movelo]\nCheckUpdateDownLoadUrl=https://h/MoveloSetup.exe\n";
    for (const size_t padding :
         {platform::kMaxProfileFileBytes - section.size(), platform::kMaxProfileFileBytes}) {
        WriteFile(file, std::string(padding - 1, ';') + "\n" + section);
        std::string offline;
        UrlSizeMap map;
        ASSERT_TRUE(ReadUpdateCheckFile(platform::FromPath(file), offline, map));
        EXPECT_EQ(map.size(), padding + section.size() <= platform::kMaxProfileFileBytes ? 1u : 0u)
            << padding;
    }
}

// The check of a joined file: right, wrong, absent.
TEST_F(CheckBounds, AJoinedFileIsCheckedAgainstTheNamedDigest) {
    const auto file = m_scratch.Dir() / "MoveloSetup.exe";
    WriteFile(file, "test");  // sha256("test") is kSetupDigest
    Sha256Digest digest{};
    ASSERT_TRUE(ParseSha256Hex(kSetupDigest, digest));
    SetExpectedDigests({{"MoveloSetup.exe", digest}});
    EXPECT_EQ(CheckExpectedDigest(platform::FromPath(file)), DigestVerdict::Match);
    WriteFile(file, "tesT");
    EXPECT_EQ(CheckExpectedDigest(platform::FromPath(file)), DigestVerdict::Mismatch);
    SetExpectedDigests({});
    EXPECT_EQ(CheckExpectedDigest(platform::FromPath(file)), DigestVerdict::NoDigest);
}

}  // namespace
