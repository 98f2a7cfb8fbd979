// A download cut off by SIGKILL of the whole process (the production download path in a child
// process) goes on in the next run from the bytes its parts hold, when the server's file and the
// range plan are the same. A changed file or a damaged record gives a clean download: the parts
// of the earlier run are never mixed into the joined file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "DownloadOneChild.h"
#include "FileDigest.h"
#include "HttpsFixture.h"
#include "download/PartDigest.h"
#include "download/PartsRecord.h"
#include "download/RemoteProbe.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

constexpr std::time_t kServerTime = 1700000000;
constexpr auto kChildLimit = std::chrono::seconds(120);
// nginx logs a cut connection on its next write; should the killed client's socket linger (seen
// once under Wine on a loaded machine), its send_timeout of 60 s ends it all the same.
constexpr auto kLogLimit = std::chrono::seconds(90);
constexpr int kConnections = 2;

void SetModified(const std::filesystem::path& path, std::time_t time) {
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(time)));
}

// What nginx logged for one GET: the Range header and the body bytes it sent.
struct LoggedGet {
    std::string range;
    uint64_t bytes = 0;
    bool operator<(const LoggedGet& o) const {
        return range < o.range || (range == o.range && bytes < o.bytes);
    }
    bool operator==(const LoggedGet& o) const { return range == o.range && bytes == o.bytes; }
};
std::ostream& operator<<(std::ostream& os, const LoggedGet& g) {
    return os << g.range << " (" << g.bytes << " bytes)";
}

// The GET a range asks for when its part holds `held` bytes.
LoggedGet GetFor(const PartSpan& span, uint64_t held) {
    const uint64_t first = span.nFirst + held, last = static_cast<uint64_t>(span.nFirst) + span.nLength - 1;
    return {"bytes=" + std::to_string(first) + "-" + std::to_string(last), last - first + 1};
}

class ResumeAcrossRuns : public HttpsFixture {
protected:
    // nginx serving the file at /files/ at full speed and at /slow/ held to `rate` per connection,
    // so that a run can be cut off part of the way.
    void Serve(const std::string& content, const std::string& rate = "512k") {
        const std::string files = testsupport::ServerPath(m_scratch.Dir() / "nginx" / "www" / "files") + "/";
        StartNginx("location /slow/ { alias " + files + "; limit_rate " + rate + "; }\n");
        Replace(content, kServerTime);
    }
    // What the server serves from now on.
    void Replace(const std::string& content, std::time_t time) {
        const std::filesystem::path file = m_nginx->Root() / "files" / "setup.exe";
        WriteFile(file, content);
        SetModified(file, time);
        std::ofstream(m_scratch.Dir() / "served.bin", std::ios::binary | std::ios::trunc) << content;
    }
    std::string ServedDigest() const { return FileDigest(m_scratch.Dir() / "served.bin"); }

    std::filesystem::path Output() const { return Downloads() / "setup.exe"; }
    std::wstring OutputW() const { return platform::Utf8ToWide(Output().string()); }
    std::filesystem::path Part(size_t index) const { return Output().string() + "_" + std::to_string(index); }
    uint64_t HeldBy(size_t index) const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(Part(index), ec);
        return ec ? 0 : size;
    }

    // Runs download_one until its parts hold `fraction` of the file, then kills it with SIGKILL.
    // Returns the record it left, with what each part holds in `held`.
    PartsRecord RunAndKill(const std::string& url, uint64_t size, double fraction,
                           std::vector<uint64_t>& held) {
        std::filesystem::create_directories(Downloads());
        CDownloadOneChild child;
        EXPECT_TRUE(
            child.Start(url, Output(), m_certs->CaFile(), kConnections, m_scratch.Dir() / "run1.log"));
        const auto deadline = std::chrono::steady_clock::now() + kChildLimit;
        bool cut = false;
        while (!cut && child.Running() && std::chrono::steady_clock::now() < deadline) {
            uint64_t total = 0;
            for (size_t i = 0; i < 64; ++i) total += HeldBy(i);
            if (total >= fraction * static_cast<double>(size)) {
                child.Kill();
                cut = true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        EXPECT_TRUE(cut) << "the first run was not cut off: " << ReadFile(m_scratch.Dir() / "run1.log");
        PartsRecord record;
        EXPECT_EQ(ReadPartsRecord(OutputW(), record), PartsRecordError::None) << "no record beside the parts";
        held.clear();
        for (size_t i = 0; i < record.vecRanges.size(); ++i) held.push_back(HeldBy(i));
        // nginx logs a cut connection once it notices; the next run's lines must come after.
        WaitForGets(record.vecRanges.size());
        return record;
    }

    int RunToEnd(const std::string& url) {
        std::filesystem::create_directories(Downloads());
        CDownloadOneChild child;
        const std::filesystem::path log = m_scratch.Dir() / "run2.log";
        if (!child.Start(url, Output(), m_certs->CaFile(), kConnections, log)) return -1;
        const int code = child.Wait(kChildLimit);
        m_strChildLog = ReadFile(log);
        return code;
    }

    std::vector<LoggedGet> Gets() const {
        std::vector<LoggedGet> gets;
        std::istringstream log(m_nginx->AccessLogText());
        for (std::string line; std::getline(log, line);) {
            if (line.rfind("GET ", 0) != 0) continue;
            const size_t open = line.find('"'), close = line.find('"', open + 1);
            if (open == std::string::npos || close == std::string::npos) continue;
            gets.push_back(
                {line.substr(open + 1, close - open - 1), std::stoull(line.substr(line.rfind(' ') + 1))});
        }
        return gets;
    }
    void WaitForGets(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + kLogLimit;
        while (Gets().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(Gets().size(), count) << m_nginx->AccessLogText();
    }
    // The GETs logged after the first `skip`, in a stable order.
    std::vector<LoggedGet> GetsAfter(size_t skip) const {
        std::vector<LoggedGet> gets = Gets();
        gets.erase(gets.begin(), gets.begin() + static_cast<std::ptrdiff_t>(std::min(skip, gets.size())));
        std::sort(gets.begin(), gets.end());
        return gets;
    }

    // After a complete run: the joined file is the served one, and neither parts nor record stay.
    void ExpectJoinedAndTidy(size_t ranges) {
        EXPECT_EQ(FileDigest(Output()), ServedDigest()) << "the joined file is not the served file";
        EXPECT_FALSE(std::filesystem::exists(PartsRecordPath(OutputW()))) << "the record outlived the join";
        for (size_t i = 0; i < ranges; ++i) EXPECT_FALSE(std::filesystem::exists(Part(i))) << Part(i);
    }

    std::string m_strChildLog;
};

struct KillCase {
    const char* name;
    uint64_t size;
    size_t ranges;  // how download_one cuts it on two connections
    const char* rate;
};
void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.name;
}

class KilledRun : public ResumeAcrossRuns, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledRun, NextRunFetchesOnlyTheBytesNotProven) {
    const KillCase& c = GetParam();
    Serve(PatternBytes(c.size), c.rate);
    const std::string url = m_nginx->Url("slow/setup.exe");
    std::vector<uint64_t> held;
    const PartsRecord record = RunAndKill(url, c.size, 0.4, held);
    ASSERT_EQ(record.vecRanges.size(), c.ranges);
    // A part goes on from what its last checkpoint proved; bytes after it are fetched again.
    uint64_t heldTotal = 0;
    std::vector<LoggedGet> expected;
    for (size_t i = 0; i < c.ranges; ++i) {
        const uint64_t proven = record.vecProofs[i].nLength;
        ASSERT_LE(proven, held[i]);
        heldTotal += proven;
        if (proven < record.vecRanges[i].nLength) expected.push_back(GetFor(record.vecRanges[i], proven));
    }
    ASSERT_GT(heldTotal, 0u);
    ASSERT_LT(heldTotal, c.size) << "the first run was cut too late to show anything";
    std::sort(expected.begin(), expected.end());
    const size_t firstRunGets = Gets().size();

    ASSERT_EQ(RunToEnd(url), 0) << m_strChildLog;
    const std::vector<LoggedGet> second = GetsAfter(firstRunGets);
    EXPECT_EQ(second, expected) << "the second run must ask for exactly the bytes the parts lack";
    uint64_t fetched = 0;
    for (const LoggedGet& get : second) fetched += get.bytes;
    EXPECT_EQ(fetched, c.size - heldTotal);
    ExpectJoinedAndTidy(c.ranges);
}

INSTANTIATE_TEST_SUITE_P(Cases, KilledRun,
                         ::testing::Values(KillCase{"OneRange", 1500000, 1, "400k"},
                                           // Above 100 MiB: one range per connection.
                                           KillCase{"TwoRanges", 110000000, 2, "20m"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReplacedCase {
    const char* name;
    uint64_t newSize;
    std::time_t newTime;
};
void PrintTo(const ReplacedCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplacedBetweenRuns : public ResumeAcrossRuns, public ::testing::WithParamInterface<ReplacedCase> {};

TEST_P(ReplacedBetweenRuns, NextRunDownloadsTheNewFileWhole) {
    const ReplacedCase& c = GetParam();
    constexpr uint64_t kSize = 1500000;
    Serve(PatternBytes(kSize), "400k");
    const std::string url = m_nginx->Url("slow/setup.exe");
    std::vector<uint64_t> held;
    RunAndKill(url, kSize, 0.4, held);
    ASSERT_EQ(held.size(), 1u);
    ASSERT_GT(held[0], 0u);
    const size_t firstRunGets = Gets().size();

    Replace(PatternBytes(c.newSize, 99), c.newTime);
    ASSERT_EQ(RunToEnd(url), 0) << m_strChildLog;
    const std::vector<LoggedGet> whole = {GetFor({0, static_cast<uint32_t>(c.newSize)}, 0)};
    EXPECT_EQ(GetsAfter(firstRunGets), whole);
    ExpectJoinedAndTidy(1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplacedBetweenRuns,
                         ::testing::Values(ReplacedCase{"OtherSize", 1500001, kServerTime},
                                           ReplacedCase{"OtherTime", 1500000, kServerTime + 3600}),
                         [](const auto& info) { return std::string(info.param.name); });

// A record as download_one would write it for /files/setup.exe, damaged; the part beside it holds
// the first 40% of the file when the record is to be trusted, else bytes that are not the file's.
struct DamageCase {
    const char* name;
    std::function<std::string(const std::string& intact)> damage;
    bool resumes;
};
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedRecord : public ResumeAcrossRuns, public ::testing::WithParamInterface<DamageCase> {};

constexpr uint32_t kDamageSize = 1000000;
constexpr uint32_t kDamageHeld = 400000;

std::string Swapped(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST_P(DamagedRecord, OnlyAnIntactRecordIsTrusted) {
    const DamageCase& c = GetParam();
    const std::string content = PatternBytes(kDamageSize);
    Serve(content);
    const std::string url = m_nginx->Url("files/setup.exe");
    PartsRecord record;
    record.strUrl = url;
    record.nSize = kDamageSize;
    record.nServerTime = kServerTime;
    record.strValidator = ProbeRemote(url, download::InstallerTransferSettings()).strValidator;
    record.nNominal = kDamageSize;
    record.vecRanges = {{0, kDamageSize}};
    CPartDigest digest;
    digest.Update(content.data(), kDamageHeld);
    record.vecProofs = {digest.Proof()};
    WriteFile(PartsRecordPath(OutputW()), c.damage(FormatPartsRecord(record)));
    WriteFile(Part(0), c.resumes ? content.substr(0, kDamageHeld) : PatternBytes(kDamageHeld, 3));

    ASSERT_EQ(RunToEnd(url), 0) << m_strChildLog;
    const std::vector<LoggedGet> asked = {GetFor(record.vecRanges[0], c.resumes ? kDamageHeld : 0)};
    EXPECT_EQ(GetsAfter(0), asked);
    ExpectJoinedAndTidy(1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRecord,
    ::testing::Values(
        DamageCase{"Intact", [](const std::string& t) { return t; }, true},
        DamageCase{"Empty", [](const std::string&) { return std::string(); }, false},
        DamageCase{"Truncated", [](const std::string& t) { return t.substr(0, t.size() / 2); }, false},
        DamageCase{"WrongVersion",
                   [](const std::string& t) { return Swapped(t, "movelo-parts 2", "movelo-parts 7"); },
                   false},
        // The version before digests: parts it kept cannot be proven, so they are not trusted.
        DamageCase{"PreviousVersion",
                   [](const std::string& t) { return Swapped(t, "movelo-parts 2", "movelo-parts 1"); },
                   false},
        DamageCase{"CountTooBig", [](const std::string& t) { return Swapped(t, "count 1", "count 100000"); },
                   false},
        DamageCase{"PlanMismatch",
                   [](const std::string& t) {
                       return Swapped(
                           Swapped(Swapped(t, "nominal 1000000", "nominal 500000"), "count 1", "count 2"),
                           "range 0 1000000", "range 0 500000\nrange 500000 500000");
                   },
                   false},
        DamageCase{"Garbage", [](const std::string&) { return PatternBytes(300, 5); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
