// One version of each file, or none. A range asks only for the version its plan was made for
// (If-Range with the probe's validator, the planned total); a file replaced on the server makes
// the download start over once from a new probe, a second change fails it; kept parts are trusted
// only as far as their checkpoint's digest proves them, and only the damaged part is fetched
// again (nginx's access log tells which bytes were asked for).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "DownloadOneChild.h"
#include "FileDigest.h"
#include "HttpsFixture.h"
#include "download/DownloadFile.h"
#include "download/PartDigest.h"
#include "download/PartsRecord.h"
#include "download/PlanRanges.h"
#include "download/RemoteProbe.h"
#include "download/UpdateCheck.h"

using testsupport::EFault;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

constexpr std::time_t kOldTime = 1700000000;
constexpr std::time_t kNewTime = 1700003600;
constexpr auto kChildLimit = std::chrono::seconds(120);
constexpr auto kWait = std::chrono::seconds(60);

PartProof ProofOf(const std::string& bytes) {
    CPartDigest digest;
    digest.Update(bytes.data(), bytes.size());
    return digest.Proof();
}

// The one failure a range reported, or none.
class CFailureWatch {
public:
    void Attach(CDownloadFile& range) {
        range.SetCallbacks([](const _tagDownloadInfo&) {},
                           [this](const std::wstring&) {
                               std::lock_guard<std::mutex> lock(m_mtx);
                               m_bFinished = true;
                               m_cv.notify_all();
                           },
                           [this](const FailureReason& failure) {
                               std::lock_guard<std::mutex> lock(m_mtx);
                               m_vecFailed.push_back(failure);
                               m_cv.notify_all();
                           });
    }
    bool WaitForEnd() {
        std::unique_lock<std::mutex> lock(m_mtx);
        return m_cv.wait_for(lock, kWait, [this] { return m_bFinished || !m_vecFailed.empty(); });
    }
    std::vector<FailureReason> Failed() {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vecFailed;
    }

private:
    std::mutex m_mtx;
    std::condition_variable m_cv;
    bool m_bFinished = false;
    std::vector<FailureReason> m_vecFailed;
};

struct ChangeCase {
    const char* name;
    size_t newSize;
    const char* oldETag;  // empty: the server sends none, Last-Modified is the validator
    const char* newETag;
};
void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr size_t kOldSize = 300000;

const ChangeCase kChanges[] = {
    {"Larger", kOldSize + 4096, "\"v1\"", "\"v2\""},
    {"Smaller", kOldSize - 4096, "\"v1\"", "\"v2\""},
    {"SameSizeNewETag", kOldSize, "\"v1\"", "\"v2\""},
    {"SameSizeNewDateNoETag", kOldSize, "", ""},
};

class FileChanged : public HttpsFixture, public ::testing::WithParamInterface<ChangeCase> {
protected:
    testsupport::CFaultServer& Serve() {
        auto& server = StartFaultServer();
        server.SetFile("/setup.exe", PatternBytes(kOldSize, 1));
        server.SetLastModified(kOldTime);
        server.SetETag(GetParam().oldETag);
        return server;
    }
    std::string NewBytes() const { return PatternBytes(GetParam().newSize, 2); }
    // The next request after the ones read so far sees the new version.
    void ReplaceNow(testsupport::CFaultServer& server, size_t afterRequests) {
        server.ReplaceAfter(afterRequests, "/setup.exe", NewBytes(), kNewTime, GetParam().newETag);
    }
    std::filesystem::path Output() const { return Downloads() / "setup.exe"; }
};

// A range planned for the old version meets the new one: it stops at once with "changed", and
// not one byte of the new version reaches its part.
TEST_P(FileChanged, ARangePlannedForTheOldVersionRefusesTheNewOne) {
    auto& server = Serve();
    const std::string url = server.Url("setup.exe");
    ASSERT_EQ(ProbeRemoteFile(url), kOldSize);
    const std::string validator = GetProbedValidator(url);
    EXPECT_EQ(validator, *GetParam().oldETag ? std::string(GetParam().oldETag)
                                             : std::string("Tue, 14 Nov 2023 22:13:20 GMT"));
    const auto ranges = PlanRanges(url, InDownloads("setup.exe"), kOldSize, true);
    ASSERT_EQ(ranges.size(), 1u);
    ReplaceNow(server, server.Requests().size());
    CFailureWatch watch;
    watch.Attach(*ranges[0]);
    ranges[0]->Start();
    ASSERT_TRUE(watch.WaitForEnd());
    ranges[0]->Stop();

    ASSERT_EQ(watch.Failed().size(), 1u);
    EXPECT_EQ(watch.Failed()[0].kind, FailureClass::FileChanged);
    EXPECT_EQ(watch.Failed()[0].file, "setup.exe");
    EXPECT_FALSE(ranges[0]->IsDone());
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(platform::ToPath(ranges[0]->GetPartPath()), ec), 0u);
    // One probe (HEAD), one GET: no probe of its own, no second attempt at a version that is gone.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].strMethod, "HEAD");
    EXPECT_EQ(requests[1].strMethod, "GET");
    EXPECT_EQ(requests[1].strIfRange, validator);
    EXPECT_EQ(requests[1].strRange, "bytes=0-" + std::to_string(kOldSize - 1));
}

// The production path as a child: the file replaced between the probe and the ranges gives the
// exact new file after one restart from a new probe.
TEST_P(FileChanged, DownloadOneStartsOverOnceAndStoresTheNewFile) {
    auto& server = Serve();
    ReplaceNow(server, 1);  // after the first probe
    CDownloadOneChild child;
    const auto log = m_scratch.Dir() / "child.log";
    std::filesystem::create_directories(Downloads());
    ASSERT_TRUE(child.Start(server.Url("setup.exe"), Output(), m_certs->CaFile(), 2, log));
    ASSERT_EQ(child.Wait(kChildLimit), 0) << ReadFile(log);
    EXPECT_EQ(ReadFile(Output()), NewBytes()) << "not the new file";
    EXPECT_NE(ReadFile(log).find("changed on the server; starting over"), std::string::npos) << ReadFile(log);
    EXPECT_FALSE(std::filesystem::exists(Output().string() + "_0"));
    EXPECT_FALSE(std::filesystem::exists(Output().string() + ".movelo-parts"));
    // Each run probes once; every GET carries If-Range.
    EXPECT_EQ(server.CountRequests("HEAD"), 2u);
    for (const auto& request : server.Requests()) {
        if (request.strMethod == "GET") {
            EXPECT_FALSE(request.strIfRange.empty());
        }
    }
}

// A second change in a row is a clean failure: exit 1, no file, no parts.
TEST_P(FileChanged, ASecondChangeInARowFailsCleanly) {
    auto& server = Serve();
    ReplaceNow(server, 1);
    // After the second probe (request 3) the file changes again.
    server.ReplaceAfter(3, "/setup.exe", PatternBytes(GetParam().newSize + 1, 3), kNewTime + 60, "\"v3\"");
    CDownloadOneChild child;
    const auto log = m_scratch.Dir() / "child.log";
    std::filesystem::create_directories(Downloads());
    ASSERT_TRUE(child.Start(server.Url("setup.exe"), Output(), m_certs->CaFile(), 2, log));
    EXPECT_EQ(child.Wait(kChildLimit), 1) << ReadFile(log);
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("failure class " + std::to_string(static_cast<int>(FailureClass::FileChanged))),
              std::string::npos)
        << text;
    EXPECT_FALSE(std::filesystem::exists(Output()));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileChanged, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

class PlannedTotal : public HttpsFixture {};

// A 206 whose total is not the planned size is a part of another version.
TEST_F(PlannedTotal, APartOfAnotherTotalIsAChange) {
    auto& server = StartFaultServer();
    server.SetFile("/setup.exe", PatternBytes(5000));
    const std::string url = server.Url("setup.exe");
    ASSERT_EQ(ProbeRemoteFile(url), 5000u);
    const auto ranges = PlanRanges(url, InDownloads("setup.exe"), 5000, true);
    ASSERT_EQ(ranges.size(), 1u);
    server.SetGetDefault(EFault::HugeTotal);
    CFailureWatch watch;
    watch.Attach(*ranges[0]);
    ranges[0]->Start();
    ASSERT_TRUE(watch.WaitForEnd());
    ranges[0]->Stop();
    ASSERT_EQ(watch.Failed().size(), 1u);
    EXPECT_EQ(watch.Failed()[0].kind, FailureClass::FileChanged);
    EXPECT_EQ(server.CountRequests("GET"), 1u);
}

// ---------------------------------------------------------------------------------------------
// Damaged kept parts, against nginx: the record and parts as an earlier run left them, then
// damaged; the next run stores the exact file and asks again only for what the damage cost.

constexpr uint32_t kBigSize = 110000000;  // above 100 MiB: two ranges on two connections
constexpr uint32_t kNominal = kBigSize / 2;
constexpr uint32_t kProven0 = 30000000;
constexpr uint32_t kProven1 = 20000000;

struct DamageCase {
    const char* name;
    // Damages part 1 (the file's bytes kNominal .. kNominal + kProven1 - 1 as written).
    void (*damage)(std::string& part);
    uint32_t resumeFrom1;  // where range 1 goes on in its part
};
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

void FlipEarly(std::string& part) {
    for (size_t i = 100; i < 116; ++i) part[i] = static_cast<char>(~part[i]);
}
void FlipLate(std::string& part) {
    for (size_t i = part.size() - 20; i < part.size() - 4; ++i) part[i] = static_cast<char>(~part[i]);
}
void CutShort(std::string& part) {
    part.resize(part.size() - 1000);
}
void Grown(std::string& part) {
    part += PatternBytes(5000, 9);  // bytes past the checkpoint, never proven
}
void Intact(std::string&) {}

class DamagedParts : public HttpsFixture, public ::testing::WithParamInterface<DamageCase> {};

// nginx's log of GETs: their Range headers, sorted.
std::vector<std::string> LoggedRanges(const std::string& accessLog) {
    std::vector<std::string> ranges;
    std::istringstream log(accessLog);
    for (std::string line; std::getline(log, line);) {
        if (line.rfind("GET ", 0) != 0) continue;
        const size_t open = line.find('"'), close = line.find('"', open + 1);
        if (open != std::string::npos && close != std::string::npos)
            ranges.push_back(line.substr(open + 1, close - open - 1));
    }
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

std::string RangeFrom(uint64_t first, uint64_t last) {
    return "bytes=" + std::to_string(first) + "-" + std::to_string(last);
}

TEST_P(DamagedParts, OnlyTheDamagedPartIsFetchedAgain) {
    auto& nginx = StartNginx();
    const std::string content = PatternBytes(kBigSize);
    const auto served = nginx.Root() / "setup.exe";
    WriteFile(served, content);
    std::filesystem::last_write_time(served, std::filesystem::file_time_type::clock::from_sys(
                                                 std::chrono::system_clock::from_time_t(kOldTime)));
    const std::string url = nginx.Url("setup.exe");
    const RemoteFileFacts facts = ProbeRemote(url, download::InstallerTransferSettings());
    ASSERT_EQ(facts.nSize, kBigSize);
    ASSERT_FALSE(facts.strValidator.empty()) << "nginx sends an ETag";

    const std::filesystem::path output = Downloads() / "setup.exe";
    const std::wstring target = InDownloads("setup.exe");
    PartsRecord record;
    record.strUrl = url;
    record.nSize = kBigSize;
    record.nServerTime = kOldTime;
    record.strValidator = facts.strValidator;
    record.nNominal = kNominal;
    record.vecRanges = {{0, kNominal}, {kNominal, kBigSize - kNominal}};
    const std::string part0 = content.substr(0, kProven0);
    std::string part1 = content.substr(kNominal, kProven1);
    record.vecProofs = {ProofOf(part0), ProofOf(part1)};
    ASSERT_TRUE(WritePartsRecord(target, record));
    GetParam().damage(part1);
    WriteFile(output.string() + "_0", part0);
    WriteFile(output.string() + "_1", part1);
    // The probe above was a HEAD: every GET in the access log is the child's.

    CDownloadOneChild child;
    const auto log = m_scratch.Dir() / "child.log";
    ASSERT_TRUE(child.Start(url, output, m_certs->CaFile(), 2, log));
    ASSERT_EQ(child.Wait(kChildLimit), 0) << ReadFile(log);
    EXPECT_EQ(FileDigest(output), FileDigest(served)) << "the joined file is not the served file";
    const std::vector<std::string> expected = {RangeFrom(kProven0, kNominal - 1),
                                               RangeFrom(kNominal + GetParam().resumeFrom1, kBigSize - 1)};
    auto sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(LoggedRanges(nginx.AccessLogText()), sorted) << nginx.AccessLogText();
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedParts,
                         ::testing::Values(DamageCase{"Intact", Intact, kProven1},
                                           DamageCase{"FlippedEarly", FlipEarly, 0},
                                           DamageCase{"FlippedLate", FlipLate, 0},
                                           DamageCase{"CutShort", CutShort, 0},
                                           DamageCase{"GrownPastItsCheckpoint", Grown, kProven1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
