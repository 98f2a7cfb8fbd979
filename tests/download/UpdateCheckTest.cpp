/*
 * Tests the update check: reading the product section of an ini file into an offline address and a
 * map of download addresses, fetching that file over https, and probing each address for its size
 * and server time. ReadUpdateCheckFile is tested directly on scratch files. The fixture tests
 * drive RunUpdateCheck, FetchText, ProbeRemoteFile and ProbeAddress against nginx or a fault
 * server that counts HEAD and GET requests. They show that plain http, a redirect to http and an
 * untrusted CA each give empty results. They also show that transfer settings handed down outweigh
 * the CA bundle held in the installer state.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "HttpsFixture.h"
#include "download/UpdateCheck.h"

using testsupport::EFault;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The modification time stamped on served files; probes must record it under the file name.
constexpr std::time_t kServerTime = 1700000000;

// Ini text with the offline address and map it must yield; map values are 0 because reading alone
// probes nothing.
struct SectionCase {
    const char* name;
    const char* text;
    const char* offline;
    UrlSizeMap map;
};
void PrintTo(const SectionCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadUpdateCheckFileTest : public ::testing::TestWithParam<SectionCase> {};

// The call returns true for every case, even text with no product section at all, such as a 404
// page.
TEST_P(ReadUpdateCheckFileTest, ReadsOnlyTheProductSectionsKeys) {
    testsupport::ScratchDir dir;
    WriteFile(dir / "installFile.ini", GetParam().text);
    std::string offline;
    UrlSizeMap map;
    EXPECT_TRUE(ReadUpdateCheckFile(platform::Utf8ToWide((dir / "installFile.ini").string()), offline, map));
    EXPECT_EQ(offline, GetParam().offline);
    EXPECT_EQ(map, GetParam().map);
}

// Keys match only in their exact letter case, so the last case's keys are all ignored. The map
// holds each address once whichever key names it, and a later DownLoadUrl replaces an earlier one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadUpdateCheckFileTest,
    ::testing::Values(
        SectionCase{"SameUrlUnderBothKeysGivesOneEntry",
                    "[Movelo]\r\nCheckUpdateDownLoadUrl=https://h/a/setup.exe\r\nFrameworkUrl=https://h/a/"
                    "setup.exe\r\n"
                    "FrameworkUrl=https://h/ndp.exe\r\nCheckUpdateDownLoadUrl=https://h/a/setup.exe\r\n",
                    "",
                    {{"https://h/a/setup.exe", 0}, {"https://h/ndp.exe", 0}}},
        SectionCase{"SecondOfflineUrlWins",
                    "[Movelo]\nDownLoadUrl=https://h/first\nDownLoadUrl=https://h/second\n",
                    "https://h/second",
                    {}},
        SectionCase{
            "OtherLetterCaseIsIgnored",
            "[Movelo]\ndownloadurl=https://h/x\nDOWNLOADURL=https://h/y\nframeworkurl=https://h/z.exe\n"
            "Checkupdatedownloadurl=https://h/w.exe\n",
            "",
            {}},
        SectionCase{"EntriesWithoutKeyOrEqualsAreIgnored",
                    "[Movelo]\n=https://h/x.exe\nCheckUpdateDownLoadUrl "
                    "https://h/y.exe\nFrameworkUrl=https://h/ok.exe\n",
                    "",
                    {{"https://h/ok.exe", 0}}},
        SectionCase{"OtherSectionsAndKeysAreIgnored",
                    "[Other]\nCheckUpdateDownLoadUrl=https://h/other.exe\n[Movelo]\nVersion=3.0\n"
                    "CheckUpdateDownLoadUrl=https://h/setup.exe\n[Later]\nFrameworkUrl=https://h/later.exe\n",
                    "",
                    {{"https://h/setup.exe", 0}}},
        SectionCase{"NoProductSection", "<html><body>404 Not Found</body></html>", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

class UpdateCheckTest : public HttpsFixture {
protected:
    // Where the check stores the fetched ini in the installer's temp directory; the tests require
    // it to be gone afterwards.
    std::filesystem::path WorkingFile() {
        return platform::WideToUtf8(CInstallPublic::Instance()->GetTempDir() + L"installFile.ini");
    }
};

// The whole check against nginx: the section read, every address probed for its length and time.
TEST_F(UpdateCheckTest, FetchesReadsAndProbesAgainstNginx) {
    // /moved.ini answers with a 302 to the real ini, so the loop below runs the check both
    // directly and through a redirect.
    auto& nginx =
        StartNginx("location = /moved.ini { return 302 /version-checking/zq/movelo-update-checking.ini; }");
    const auto root = nginx.Root();
    WriteFile(root / "files/setup.exe", PatternBytes(5000));
    WriteFile(root / "files/NDP452.exe", PatternBytes(1234));
    // Only setup.exe gets kServerTime, which the check later finds by the bare file name
    // "setup.exe".
    std::filesystem::last_write_time(root / "files/setup.exe",
                                     std::filesystem::file_time_type::clock::from_sys(
                                         std::chrono::system_clock::from_time_t(kServerTime)));
    const std::string setupUrl = nginx.Url("files/setup.exe"), ndpUrl = nginx.Url("files/NDP452.exe");
    // DownLoadUrl only sets the offline address; it is not probed and stays out of the map, whose
    // sizes 5000 and 1234 come from the probes.
    WriteFile(root / "version-checking/zq/movelo-update-checking.ini",
              "[Movelo]\nCheckUpdateDownLoadUrl=" + setupUrl + "\nFrameworkUrl=" + ndpUrl +
                  "\nDownLoadUrl=https://example.invalid/offline\n");
    // A stale working file from an earlier run is replaced and removed.
    WriteFile(WorkingFile(), "[Movelo]\nFrameworkUrl=https://stale.invalid/x.exe\n");

    // Each path must give the same map, offline address and server time, and must leave no working
    // file.
    for (const char* path : {"version-checking/zq/movelo-update-checking.ini", "moved.ini"}) {
        SCOPED_TRACE(path);
        const UrlSizeMap map = RunUpdateCheck(nginx.Url(path));
        EXPECT_EQ(map, (UrlSizeMap{{setupUrl, 5000}, {ndpUrl, 1234}}));
        EXPECT_EQ(CInstallPublic::Instance()->GetOfflineUrl(), L"https://example.invalid/offline");
        EXPECT_EQ(CInstallPublic::Instance()->GetServerTime(L"setup.exe"), kServerTime);
        EXPECT_FALSE(std::filesystem::exists(WorkingFile()));
    }
}

// Neither the check nor the probe leaves https, neither at the start nor through a redirect.
TEST_F(UpdateCheckTest, PlainHttpGivesNothing) {
    // plainHttpPort adds an http listener on a free port, which /tohttp.ini redirects to.
    testsupport::CNginxServer::Options options;
    options.plainHttpPort = testsupport::FindFreePort();
    options.serverConfig =
        "location = /tohttp.ini { return 302 http://127.0.0.1:" + std::to_string(options.plainHttpPort) +
        "/u.ini; }";
    auto& nginx = StartNginx(options);
    WriteFile(nginx.Root() / "files/setup.exe", PatternBytes(5000));
    WriteFile(nginx.Root() / "u.ini",
              "[Movelo]\nCheckUpdateDownLoadUrl=" + nginx.Url("files/setup.exe") + "\n");
    // Proves u.ini is reachable over https, so the empty answers below come from the http step
    // alone.
    ASSERT_NE(FetchText(nginx.Url("u.ini")), "");

    EXPECT_EQ(FetchText(nginx.Url("tohttp.ini")), "");
    EXPECT_TRUE(RunUpdateCheck(nginx.Url("tohttp.ini")).empty());
    EXPECT_EQ(FetchText(nginx.HttpUrl("u.ini")), "");
    EXPECT_EQ(ProbeRemoteFile(nginx.HttpUrl("files/setup.exe")), 0u);
    // Checks that no successful GET of /u.ini follows the first /tohttp.ini request in the log, so
    // neither the redirect nor the direct http fetch reached the file.
    EXPECT_EQ(nginx.AccessLogText().find("GET /u.ini 200", nginx.AccessLogText().find("GET /tohttp.ini")),
              std::string::npos)
        << nginx.AccessLogText();
}

// A certificate authority that signed nothing the test servers hold.
constexpr const char* kUnrelatedCa =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBrTCCAVOgAwIBAgIUGe1w2oBNxDnPVdMPldaTnW4RQgMwCgYIKoZIzj0EAwIw\n"
    "IzEhMB8GA1UEAwwYTW92ZWxvIFVucmVsYXRlZCBUZXN0IENBMCAXDTI2MTIxNzAx\n"
    "NTAwMloYDzIxMjYxMTIzMDE1MDAyWjAjMSEwHwYDVQQDDBhNb3ZlbG8gVW5yZWxh\n"
    "dGVkIFRlc3QgQ0EwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAASFjKwB3b+xhNi+\n"
    "Fma4BxHeEoJ0zUGq/Udw2Max97REg2ZsksrZmMA2sU9u3TuPEtA5l7LzgUozpj03\n"
    "e7mNf7kio2MwYTAdBgNVHQ4EFgQUcPVefW9XyNRT57gJ7gQinTA+yscwHwYDVR0j\n"
    "BBgwFoAUcPVefW9XyNRT57gJ7gQinTA+yscwDwYDVR0TAQH/BAUwAwEB/zAOBgNV\n"
    "HQ8BAf8EBAMCAQYwCgYIKoZIzj0EAwIDSAAwRQIgCEUknyz4PW0mBZRB9BWNYd6B\n"
    "tug3Q6a4c8hqxD/xDRgCIQDrddn0ZoQtPz4mlfCmMhJ2wWbYgk89uFjcRdsx0qj0\n"
    "vA==\n"
    "-----END CERTIFICATE-----\n";

// The system store (an empty ca_bundle) and a CA file of another authority both refuse the test
// server. Schannel under Wine checks nothing without a CA file, so there only the file is asked;
// real Windows refuses the test CA from its store as Linux does.
TEST_F(UpdateCheckTest, UntrustedServerGivesNothing) {
    auto& nginx = StartNginx();
    // The ini names its own address, so a successful check would probe this same server.
    WriteFile(nginx.Root() / "u.ini", "[Movelo]\nCheckUpdateDownLoadUrl=" + nginx.Url("u.ini") + "\n");
    WriteFile(m_scratch.Dir() / "unrelated-ca.pem", kUnrelatedCa);
    std::vector<std::wstring> bundles = {
        platform::Utf8ToWide((m_scratch.Dir() / "unrelated-ca.pem").string())};
#ifndef _WIN32
    // An empty bundle stands for the system store and is tried only off Windows.
    bundles.push_back(L"");
#endif
    for (const std::wstring& bundle : bundles) {
        SCOPED_TRACE(platform::WideToUtf8(bundle));
        // SetCaBundle changes the shared installer state that the following calls use.
        CInstallPublic::Instance()->SetCaBundle(bundle);
        EXPECT_EQ(FetchText(nginx.Url("u.ini")), "");
        EXPECT_EQ(ProbeRemoteFile(nginx.Url("u.ini")), 0u);
        EXPECT_TRUE(RunUpdateCheck(nginx.Url("u.ini")).empty());
    }
}

// The transfer settings handed down decide whom the check and the probe trust, whatever the
// installer state holds.
TEST_F(UpdateCheckTest, TheSettingsHandedDownDecideWhichServerIsTrusted) {
    auto& nginx = StartNginx();
    WriteFile(nginx.Root() / "u.ini", "[Movelo]\nCheckUpdateDownLoadUrl=" + nginx.Url("u.ini") + "\n");
    WriteFile(m_scratch.Dir() / "unrelated-ca.pem", kUnrelatedCa);
    const std::wstring testCa = platform::FromPath(m_certs->CaFile());
    const std::wstring unrelatedCa = platform::Utf8ToWide((m_scratch.Dir() / "unrelated-ca.pem").string());
    struct Case {
        const char* label;
        std::wstring inState;
        std::wstring handedDown;
        bool trusted;
    };
    const Case cases[] = {
        {"the state's bundle refuses, the handed-down one trusts", unrelatedCa, testCa, true},
        {"the state's bundle trusts, the handed-down one refuses", testCa, unrelatedCa, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The state gets one bundle and the settings the other, so the outcome shows which of the
        // two the calls obey.
        CInstallPublic::Instance()->SetCaBundle(c.inState);
        download::TransferSettings settings;
        settings.strCaBundle = c.handedDown;
        EXPECT_EQ(FetchText(nginx.Url("u.ini"), settings).empty(), !c.trusted);
        const RemoteFileFacts facts = ProbeAddress(nginx.Url("u.ini"), settings);
        EXPECT_EQ(facts.nSize != 0, c.trusted);
        EXPECT_EQ(facts.failure.Failed(), !c.trusted);
        FailureReason failure;
        ProbeTable probes;
        // When the server is trusted, the probe table gets one entry for the one address in the
        // ini.
        const UrlSizeMap map = RunUpdateCheck(nginx.Url("u.ini"), settings, &failure, &probes);
        EXPECT_EQ(map.empty(), !c.trusted);
        EXPECT_EQ(probes.size(), c.trusted ? 1u : 0u);
    }
}

// A stale working file names x.exe, so any HEAD request would show it was read instead of the
// empty body.
TEST_F(UpdateCheckTest, EmptyBodyProbesNothing) {
    auto& server = StartFaultServer();
    server.SetFile("/empty.ini", "");
    WriteFile(WorkingFile(), "[Movelo]\nFrameworkUrl=" + server.Url("x.exe") + "\n");
    EXPECT_TRUE(RunUpdateCheck(server.Url("empty.ini")).empty());
    // The empty body is fetched once and nothing is probed.
    EXPECT_EQ(server.CountRequests("GET"), 1u);
    EXPECT_EQ(server.CountRequests("HEAD"), 0u);
    EXPECT_FALSE(std::filesystem::exists(WorkingFile()));
}

// With NotFound as the default answer to GETs, FetchText returns the error page body rather than
// an empty string; the check still yields nothing because the page has no product section.
TEST_F(UpdateCheckTest, ErrorPageIsReturnedAsBody) {
    auto& server = StartFaultServer();
    server.SetGetDefault(EFault::NotFound);
    EXPECT_NE(FetchText(server.Url("movelo.ini")).find("404"), std::string::npos);
    EXPECT_TRUE(RunUpdateCheck(server.Url("movelo.ini")).empty());
}

// HEAD answers that give no size are followed by one GET of byte 0, whose answer gives it.
struct ProbeCase {
    const char* name;
    EFault head;
    uint32_t size;
    bool timeRecorded;
    size_t gets;
};
void PrintTo(const ProbeCase& c, std::ostream* os) {
    *os << c.name;
}

class ProbeTest : public UpdateCheckTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeTest, SizeAndServerTime) {
    auto& server = StartFaultServer();
    server.SetContent(PatternBytes(4321));
    server.SetLastModified(kServerTime);
    server.SetHeadFault(GetParam().head);
    // The query string goes to the server unchanged, but the server time is recorded under the
    // bare name setup.exe.
    EXPECT_EQ(ProbeRemoteFile(server.Url("dl/setup.exe?lang=en&x=1")), GetParam().size);
    EXPECT_EQ(CInstallPublic::Instance()->GetServerTime(L"setup.exe"),
              GetParam().timeRecorded ? kServerTime : 0);
    // Every case sends exactly one HEAD, and it comes first; any GET that follows asks for byte 0
    // only.
    ASSERT_EQ(server.CountRequests("HEAD"), 1u);
    EXPECT_EQ(server.Requests().front().strPath, "/dl/setup.exe?lang=en&x=1");
    ASSERT_EQ(server.CountRequests("GET"), GetParam().gets);
    if (GetParam().gets != 0) {
        EXPECT_EQ(server.Requests().back().strPath, "/dl/setup.exe?lang=en&x=1");
        EXPECT_EQ(server.Requests().back().strRange, "bytes=0-0");
    }
}

// A missing or zero length costs one GET, while a missing Last-Modified keeps the HEAD's size and
// records time 0.
INSTANTIATE_TEST_SUITE_P(Cases, ProbeTest,
                         ::testing::Values(ProbeCase{"Complete", EFault::Normal, 4321, true, 0},
                                           ProbeCase{"NoLength", EFault::HeadNoLength, 4321, true, 1},
                                           ProbeCase{"ZeroLength", EFault::HeadZeroLength, 4321, true, 1},
                                           ProbeCase{"NoLastModified", EFault::HeadNoDate, 4321, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckTest, LongFileNameIsRecordedUnderItsFirst255Bytes) {
    auto& server = StartFaultServer();
    server.SetContent("x");
    server.SetLastModified(kServerTime);
    // A 300-character name is recorded under its first 255 characters; the full name finds
    // nothing, so the lookup gives 0.
    const std::string name(300, 'n');
    EXPECT_EQ(ProbeRemoteFile(server.Url("d/" + name)), 1u);
    EXPECT_EQ(CInstallPublic::Instance()->GetServerTime(std::wstring(255, L'n')), kServerTime);
    EXPECT_EQ(CInstallPublic::Instance()->GetServerTime(std::wstring(300, L'n')), 0);
}

TEST_F(UpdateCheckTest, ProbeOfNothingListeningGivesZero) {
    // FindFreePort gives a port with nothing listening, so both the probe and the fetch fail to
    // connect.
    const std::string url = "https://127.0.0.1:" + std::to_string(testsupport::FindFreePort()) + "/setup.exe";
    EXPECT_EQ(ProbeRemoteFile(url), 0u);
    EXPECT_EQ(FetchText(url), "");
}

}  // namespace
