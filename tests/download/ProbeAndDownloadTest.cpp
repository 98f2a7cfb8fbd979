// What the size probe learns from a server, and what the production download path (the
// download_one program: probe, PlanRanges, ranges, merger) stores from it: the exact file, or
// nothing at all.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "DownloadOneChild.h"
#include "FileDigest.h"
#include "HttpsFixture.h"
#include "download/UpdateCheck.h"
#include "platform/Paths.h"

using testsupport::EFault;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

constexpr std::time_t kServerTime = 1700000000;
constexpr size_t kFileSize = 300000;
constexpr auto kChildLimit = std::chrono::seconds(120);

void SetModified(const std::filesystem::path& path, std::time_t time) {
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(time)));
}

class ProbeAndDownloadTest : public HttpsFixture {
protected:
    // Runs download_one as its own process (it sets up libcurl and the installer state as the
    // installer does). Returns its exit code; -1 when it did not end within the limit.
    int DownloadOne(const std::string& url, const std::filesystem::path& output, int connections = 2) {
        const std::filesystem::path log = m_scratch.Dir() / "download_one.log";
        CDownloadOneChild child;
        if (!child.Start(url, output, m_certs->CaFile(), connections, log)) return -1;
        const int code = child.Wait(kChildLimit);
        m_strChildLog = ReadFile(log);
        return code;
    }

    // Probes `url` and downloads it; `expected` is the file's content, or empty when the download
    // must fail. A failure must leave no file behind under the output's name.
    void ProbeAndDownload(const std::string& url, uint32_t size, bool rangesServed,
                          const std::string& expected) {
        const RemoteFileFacts facts = ProbeAddress(url);
        EXPECT_EQ(facts.nSize, size);
        EXPECT_EQ(facts.bRangesServed, rangesServed);
        if (size != 0) {
            const std::wstring name = platform::Utf8ToWide(platform::FileNameOfUrl(url));
            EXPECT_EQ(CInstallPublic::Instance()->GetServerTime(name), kServerTime);
        }

        const std::filesystem::path output = Downloads() / "setup.exe";
        std::filesystem::create_directories(Downloads());
        const int code = DownloadOne(url, output);
        if (expected.empty()) {
            EXPECT_EQ(code, 1) << m_strChildLog;
            EXPECT_FALSE(std::filesystem::exists(output)) << "a failed download stored " << output;
        } else {
            EXPECT_EQ(code, 0) << m_strChildLog;
            std::ofstream(m_scratch.Dir() / "expected.bin", std::ios::binary | std::ios::trunc) << expected;
            EXPECT_EQ(FileDigest(output), FileDigest(m_scratch.Dir() / "expected.bin"));
        }
    }

    std::string m_strChildLog;
};

// nginx: redirects, error pages, a HEAD refused, ranges switched off, and redirects off https.
struct NginxCase {
    const char* name;
    const char* path;
    bool sized;  // the probe gives the file's size
    bool rangesServed;
    bool found;  // the download gives the file
};
void PrintTo(const NginxCase& c, std::ostream* os) {
    *os << c.name;
}

class NginxProbeTest : public ProbeAndDownloadTest, public ::testing::WithParamInterface<NginxCase> {};

TEST_P(NginxProbeTest, GivesTheFileOrNothing) {
    testsupport::CNginxServer::Options options;
    options.plainHttpPort = testsupport::FindFreePort();
    const std::string plain = "http://127.0.0.1:" + std::to_string(options.plainHttpPort);
    const std::string files = testsupport::ServerPath(m_scratch.Dir() / "nginx" / "www" / "files") + "/";
    options.serverConfig =
        "location = /r301.exe { return 301 /files/setup.exe; }\n"
        "location = /r302.exe { return 302 /files/setup.exe; }\n"
        "location = /r307.exe { return 307 /files/setup.exe; }\n"
        "location = /loop.exe { return 302 /loop.exe; }\n"
        "location = /broken.exe { return 500 \"<html><body>broken</body></html>\"; }\n"
        "location /nohead/ { alias " +
        files +
        "; if ($request_method = HEAD) { return 403; } }\n"
        "location /noranges/ { alias " +
        files +
        "; max_ranges 0; }\n"
        "location = /tohttp.exe { return 302 " +
        plain +
        "/files/setup.exe; }\n"
        "location /gettohttp/ { alias " +
        files + "; if ($request_method = GET) { return 302 " + plain + "/files/setup.exe; } }\n";
    auto& nginx = StartNginx(options);
    const std::string content = PatternBytes(kFileSize);
    WriteFile(nginx.Root() / "files" / "setup.exe", content);
    SetModified(nginx.Root() / "files" / "setup.exe", kServerTime);

    const NginxCase& c = GetParam();
    ProbeAndDownload(nginx.Url(c.path), c.sized ? kFileSize : 0, c.rangesServed, c.found ? content : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NginxProbeTest,
    ::testing::Values(NginxCase{"Direct", "files/setup.exe", true, true, true},
                      NginxCase{"MovedPermanently", "r301.exe", true, true, true},
                      NginxCase{"Found", "r302.exe", true, true, true},
                      NginxCase{"TemporaryRedirect", "r307.exe", true, true, true},
                      NginxCase{"RedirectsPastTheHopLimit", "loop.exe", false, true, false},
                      NginxCase{"NotFoundPage", "missing.exe", false, true, false},
                      NginxCase{"ServerErrorPage", "broken.exe", false, true, false},
                      NginxCase{"HeadForbiddenGetServed", "nohead/setup.exe", true, true, true},
                      NginxCase{"RangesSwitchedOff", "noranges/setup.exe", true, false, true},
                      NginxCase{"RedirectToPlainHttp", "tohttp.exe", false, true, false},
                      NginxCase{"RangeRedirectedToPlainHttp", "gettohttp/setup.exe", true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The fault server: refusals, lengths that are not the file's, and sizes past 32 bits.
struct FaultCase {
    const char* name;
    EFault head;
    EFault get;
    uint32_t probed;  // the probe's size
    bool rangesServed;
    bool found;  // the download gives the file
};
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultProbeTest : public ProbeAndDownloadTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultProbeTest, GivesTheFileOrNothing) {
    const FaultCase& c = GetParam();
    auto& server = StartFaultServer();
    const std::string content = PatternBytes(kFileSize);
    server.SetContent(content);
    server.SetLastModified(kServerTime);
    server.SetHeadFault(c.head);
    server.SetGetDefault(c.get);
    ProbeAndDownload(server.Url("files/setup.exe"), c.probed, c.rangesServed, c.found ? content : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultProbeTest,
    ::testing::Values(
        FaultCase{"HeadRefused", EFault::HeadRefused, EFault::Normal, kFileSize, true, true},
        FaultCase{"HeadRefusedRangesIgnored", EFault::HeadRefused, EFault::IgnoreRange, kFileSize, false,
                  true},
        FaultCase{"HeadRefusedGetNotFound", EFault::HeadRefused, EFault::NotFound, 0, true, false},
        FaultCase{"RangesNone", EFault::HeadRangesNone, EFault::IgnoreRange, kFileSize, false, true},
        FaultCase{"FourGiB", EFault::HeadHugeLength, EFault::HugeTotal, 0, true, false},
        // The probe cannot tell a wrong length; the ranges' answers must.
        FaultCase{"HeadLengthShortByOne", EFault::HeadShortLength, EFault::Normal, kFileSize - 1, true,
                  false},
        FaultCase{"HeadLengthShortByOneRangesIgnored", EFault::HeadShortLength, EFault::IgnoreRange,
                  kFileSize - 1, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Above 100 MiB a file is cut into ranges; a server with ranges switched off must still give the
// whole file, over one connection.
TEST_F(ProbeAndDownloadTest, LargeFileWithoutRangesComesOverOneConnection) {
    const std::string files = testsupport::ServerPath(m_scratch.Dir() / "nginx" / "www" / "files") + "/";
    auto& nginx = StartNginx("location /noranges/ { alias " + files + "; max_ranges 0; }");
    const uint64_t size = 104857600 + 4097;
    const std::filesystem::path source = nginx.Root() / "files" / "big.exe";
    {
        // Sparse but for distinct bytes at both ends and around the places where ranges would meet.
        std::filesystem::create_directories(source.parent_path());
        std::ofstream out(source, std::ios::binary);
        const std::string mark = PatternBytes(4096, 11);
        for (uint64_t at : {uint64_t{0}, size / 3, size / 2, size - 4096}) {
            out.seekp(static_cast<std::streamoff>(at));
            out.write(mark.data(), static_cast<std::streamsize>(mark.size()));
        }
    }
    ASSERT_EQ(std::filesystem::file_size(source), size);
    std::filesystem::create_directories(Downloads());
    const std::filesystem::path output = Downloads() / "big.exe";
    EXPECT_EQ(DownloadOne(nginx.Url("noranges/big.exe"), output, 2), 0) << m_strChildLog;
    EXPECT_EQ(FileDigest(output), FileDigest(source));

    std::istringstream log(nginx.AccessLogText());
    int wholeAnswers = 0;
    for (std::string line; std::getline(log, line);)
        if (line.rfind("GET /noranges/big.exe 200 ", 0) == 0 && line.size() > 10 &&
            line.substr(line.rfind(' ') + 1) == std::to_string(size))
            ++wholeAnswers;
    EXPECT_EQ(wholeAnswers, 1) << nginx.AccessLogText();
}

}  // namespace

// The child gets its paths as text beyond the ANSI code page (on Windows as wide arguments) and
// stores the file, its parts and its record there.
TEST_F(ProbeAndDownloadTest, StoresIntoAFolderNamedBeyondTheCodePage) {
    auto& nginx = StartNginx();
    const std::string content = PatternBytes(kFileSize);
    WriteFile(nginx.Root() / "files" / "setup.exe", content);
    const std::filesystem::path folder =
        m_scratch.Dir().Path() / std::filesystem::path(u8"J\u00fcrgen \u65e5\u672c");
    std::filesystem::create_directories(folder);
    const std::filesystem::path output = folder / "setup.exe";
    ASSERT_EQ(DownloadOne(nginx.Url("files/setup.exe"), output), 0) << m_strChildLog;
    EXPECT_EQ(ReadFile(output), content);
    // Nothing else is left beside it: no part, no record.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}
