// The whole download-and-install flow through the message manager, against nginx on loopback and
// the stand-in setup programs; the same on Linux and under Wine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "FlowDriver.h"
#include "FlowFixture.h"
#include "download/DownloadTotals.h"
#include "download/ExpectedDigest.h"
#include "download/PlanRanges.h"
#include "download/SpeedWindow.h"
#include "platform/FilePath.h"
#include "platform/InstallLog.h"
#include "platform/NamedObjectScope.h"
#include "platform/Paths.h"
#include "platform/TextConv.h"
#include "state/InstallPublic.h"
#include "support/ScratchDir.h"

using namespace std::chrono_literals;
using testsupport::PeerKind;
using testsupport::Signer;

namespace {

constexpr size_t kProductPadding = 101u << 20;  // above 100 MiB: cut into ranges

// In whole seconds: the server's Last-Modified has no finer unit.
int64_t WriteTimeOf(const std::filesystem::path& path) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return -1;
    return std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count();
}

std::vector<std::filesystem::path> PartFilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> parts;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const size_t underscore = name.rfind('_');
        if (underscore != std::string::npos &&
            name.find_first_not_of("0123456789", underscore + 1) == std::string::npos &&
            underscore + 1 < name.size())
            parts.push_back(entry.path());
    }
    return parts;
}

}  // namespace

class MsgManagerFlow : public FlowFixture {
protected:
    void SetUp() override {
        FlowFixture::SetUp();
        if (HasFatalFailure()) return;
        m_oldScope = platform::SetNamedObjectScope(L"flow" + std::to_wstring(::getpid()));
        ASSERT_TRUE(platform::OpenInstallLog(W(m_scratch.Dir() / "logs")));
        StageServedPeer(PeerKind::ProductSetup, kProductFile, kProductPadding);
        StageServedPeer(PeerKind::FrameworkInstaller, kFrameworkFile, 0);
        testsupport::WriteFile(m_www / "offline.html", "<html>offline</html>");
        ConfigureDownloadedPeers();
    }
    void TearDown() override {
        platform::CloseInstallLog();
        platform::SetNamedObjectScope(m_oldScope);
        FlowFixture::TearDown();
    }

    void ConfigureDownloadedPeers(const std::string& productMode = "normal", int productExitCode = 1) {
        ConfigureDownloadedPeer(kProductFile, {{"registry_root", U8(m_scratch.Dir() / "registry")},
                                               {"machine", "amd64"},
                                               {"mode", productMode},
                                               {"exit_code", std::to_string(productExitCode)},
                                               {"step_ms", "5"},
                                               {"linger_ms", "50"},
                                               {"args_file", U8(m_scratch.Dir() / "product-args.txt")}});
        ConfigureDownloadedPeer(kFrameworkFile,
                                {{"object_scope", platform::WideToUtf8(platform::NamedObjectScope())},
                                 {"step_ms", "5"},
                                 {"args_file", U8(m_scratch.Dir() / "netfx-args.txt")}});
    }

    // Runs one whole flow with a fresh manager; returns once the final step came.
    void RunWholeFlow(CMsgManager& manager, CFlowDriver& driver) {
        driver.RequestUpdateCheck(UpdateCheckUrl());
        ASSERT_TRUE(driver.WaitUntil([&] { return driver.ResultCallbacks() == 1; }, 30s));
        ASSERT_TRUE(driver.LastResultTaken());
        ASSERT_TRUE(driver.WaitUntil(
            [&] {
                const auto steps = driver.Steps();
                return !steps.empty() &&
                       (steps.back().step == STEP_INSTALL_DONE || steps.back().step == STEP_INSTALL_FAILED);
            },
            120s))
            << "no final step";
        (void)manager;
    }

    std::string LogText() const {
        return testsupport::ReadFile(platform::ToPath(platform::InstallLogPath()));
    }

    std::wstring m_oldScope;
};

FailureReason Failure(FailureClass kind, const std::string& file = "", long code = 0,
                      const std::string& component = "") {
    FailureReason failure;
    failure.kind = kind;
    failure.file = file;
    failure.code = code;
    failure.component = component;
    return failure;
}

TEST_F(MsgManagerFlow, WholeRoadFromUpdateCheckToInstalledProduct) {
    StartServer("limit_rate 12m;");
    WriteUpdateCheckFile(ProductSection());
    CMsgManager manager;
    CFlowDriver driver(manager);
    RunWholeFlow(manager, driver);

    const auto steps = driver.Steps();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].step, STEP_MERGE);
    EXPECT_TRUE(steps[0].table.empty());
    EXPECT_EQ(steps[1].step, STEP_DOWNLOAD);
    const std::wstring product = W(Downloads() / kProductFile);
    const std::wstring framework = W(Downloads() / kFrameworkFile);
    ASSERT_EQ(steps[1].table.size(), 2u);
    EXPECT_EQ(steps[1].table.count(product), 1u);
    EXPECT_EQ(steps[1].table.count(framework), 1u);
    EXPECT_EQ(steps[2].step, STEP_INSTALL_DONE);
    EXPECT_TRUE(driver.Errors().empty());
    EXPECT_EQ(manager.GetState(), STATE_FINISHED);

    // The product setup was cut into ranges; each range's file left no part behind.
    EXPECT_GT(driver.Files().size(), 2u);
    EXPECT_TRUE(PartFilesIn(Downloads()).empty());
    EXPECT_EQ(std::filesystem::file_size(Downloads() / kProductFile),
              std::filesystem::file_size(m_www / "files" / kProductFile));
    EXPECT_EQ(testsupport::ReadFile(Downloads() / kFrameworkFile),
              testsupport::ReadFile(m_www / "files" / kFrameworkFile));
    // Each joined file carries the server's modification time.
    EXPECT_EQ(WriteTimeOf(Downloads() / kProductFile), WriteTimeOf(m_www / "files" / kProductFile));
    EXPECT_EQ(WriteTimeOf(Downloads() / kFrameworkFile), WriteTimeOf(m_www / "files" / kFrameworkFile));

    EXPECT_TRUE(std::filesystem::is_regular_file(InstallDir() / "MoveloApp.exe"));
    EXPECT_FALSE(std::filesystem::exists(TempDir() / "progress.txt"));
    EXPECT_FALSE(std::filesystem::exists(TempDir() / "progress.txt1"));
    EXPECT_EQ(CInstallPublic::Instance()->GetOfflineUrl(),
              platform::Utf8ToWide(m_nginx->Url("offline.html")));

    // Download records about twice a second, then one closing record, then installation records in
    // queue order, which is ascending target path: the product setup's ("MoveloSetup...") first.
    const auto records = driver.Records();
    size_t closing = records.size();
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].info.nKind == KIND_DOWNLOAD && records[i].info.dPercent == 100.0 &&
            records[i].info.strRemain == "00:00:00" && records[i].info.strSpeed == "0.00B/s") {
            closing = i;
            break;
        }
    ASSERT_LT(closing, records.size());
    ASSERT_GE(closing, 2u) << "the download should have lasted long enough for progress reports";
    for (size_t i = 0; i < closing; ++i) {
        EXPECT_EQ(records[i].info.nKind, KIND_DOWNLOAD);
        EXPECT_NE(records[i].info.strSpeed, "");
        EXPECT_EQ(records[i].info.strRemain.size(), 8u);
        if (i > 0) {
            EXPECT_GE(records[i].when - records[i - 1].when, 450ms);
        }
    }
    std::vector<std::wstring> installNames;
    for (size_t i = closing + 1; i < records.size(); ++i) {
        EXPECT_EQ(records[i].info.nKind, KIND_INSTALL);
        EXPECT_TRUE(records[i].info.strSpeed.empty());
        if (installNames.empty() || installNames.back() != records[i].info.strStatus)
            installNames.push_back(records[i].info.strStatus);
        // Each setup is counted among the queued ones, from its first record on.
        EXPECT_EQ(records[i].info.nSetup, installNames.size());
        EXPECT_EQ(records[i].info.nSetups, 2);
    }
    EXPECT_EQ(installNames, (std::vector<std::wstring>{L"Vantorel Movelo", L".NET Framework 4.5.2"}));
}

TEST_F(MsgManagerFlow, ShownSpeedIsWhatTheRangesWroteOverTheLastSecondsAndTheTimeLeftFollowsIt) {
    // Each connection gets its first megabyte at once, as when the socket buffers fill, then a
    // steady 256 KB/s: an average since the start of an attempt would show far more than the pace.
    StartServer("limit_rate 256k; limit_rate_after 1m;");
    WriteUpdateCheckFile(ProductSection());
    CMsgManager manager;
    CFlowDriver driver(manager);
    driver.RequestUpdateCheck(UpdateCheckUrl());
    ASSERT_TRUE(driver.WaitUntil([&] { return driver.ResultCallbacks() == 1; }, 30s));
    ASSERT_TRUE(driver.LastResultTaken());

    // The test counts the bytes the ranges hold, as often as it can, until enough reports have
    // come whose window lies wholly inside its own counting.
    struct Count {
        std::chrono::steady_clock::time_point when;
        uint64_t held;
    };
    std::vector<Count> counts;
    constexpr auto kWindow =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(CSpeedWindow::kWindow);
    auto comparable = [&](const CFlowDriver::Record& record) {
        return record.info.nKind == KIND_DOWNLOAD && record.info.dPercent < 100.0 &&
               record.when - kWindow > counts.front().when + 100ms && record.when <= counts.back().when;
    };
    for (int i = 0; i < 3000; ++i) {  // at most about 30 s
        uint64_t held = 0;
        for (const auto& file : driver.Files()) held += file->GetBytesHeld();
        counts.push_back({std::chrono::steady_clock::now(), held});
        int ready = 0;
        for (const auto& record : driver.Records()) ready += comparable(record) ? 1 : 0;
        if (ready >= 6) break;
        std::this_thread::sleep_for(10ms);
    }
    for (const auto& file : driver.Files()) file->Stop();

    // The bytes held at a moment: the last count taken at or before it.
    auto heldAt = [&](std::chrono::steady_clock::time_point when) {
        uint64_t held = 0;
        for (const Count& count : counts)
            if (count.when <= when) held = count.held;
        return held;
    };
    int compared = 0;
    for (const auto& record : driver.Records()) {
        if (!comparable(record)) continue;
        ++compared;
        const _tagDownloadInfo& info = record.info;
        const double counted = static_cast<double>(heldAt(record.when) - heldAt(record.when - kWindow)) /
                               3.0;  // bytes per second
        ASSERT_GT(counted, 0.0);
        EXPECT_NEAR(info.dSpeed, counted, counted * 0.1) << "report " << compared;
        EXPECT_EQ(info.strSpeed, FormatSpeed(info.dSpeed));
        // The time left comes from the same figure.
        ASSERT_TRUE(info.bFigures);
        EXPECT_NEAR(info.dSecondsLeft * info.dSpeed, static_cast<double>(info.nBytesTotal - info.nBytesDone),
                    1.0);
        EXPECT_EQ(info.nBytesTotal, DownloadTotals::TotalBytes());
    }
    EXPECT_GE(compared, 6);
}

TEST_F(MsgManagerFlow, SecondRunReusesTheCompleteDownload) {
    StartServer();
    WriteUpdateCheckFile(ProductSection());
    {
        CMsgManager first;
        CFlowDriver driver(first);
        RunWholeFlow(first, driver);
        ASSERT_EQ(driver.Steps().back().step, STEP_INSTALL_DONE);
    }
    std::filesystem::remove(InstallDir() / "MoveloApp.exe");
    DownloadTotals::Reset();
    const std::string accessBefore = m_nginx->AccessLogText();

    CMsgManager second;
    CFlowDriver driver(second);
    RunWholeFlow(second, driver);
    EXPECT_TRUE(driver.Files().empty());
    EXPECT_EQ(driver.ReusedFiles(), 2);
    const auto steps = driver.Steps();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].step, STEP_INSTALL_DONE);
    for (const auto& record : driver.Records()) EXPECT_EQ(record.info.nKind, KIND_INSTALL);
    EXPECT_TRUE(std::filesystem::is_regular_file(InstallDir() / "MoveloApp.exe"));
    // Only the update check and the probes reached the server: no range was fetched again.
    const std::string access = m_nginx->AccessLogText().substr(accessBefore.size());
    EXPECT_EQ(access.find("GET /files/"), std::string::npos) << access;
}

TEST_F(MsgManagerFlow, ServerStoppingMidFileFailsARangeAndResumeCompletesFromTheParts) {
    StartServer("limit_rate 8m;");
    WriteUpdateCheckFile(ProductSection());
    CMsgManager manager;
    CFlowDriver driver(manager);
    driver.RequestUpdateCheck(UpdateCheckUrl());
    ASSERT_TRUE(driver.WaitUntil([&] { return driver.ResultCallbacks() == 1; }, 30s));
    // Let some bytes arrive, then take the server away.
    ASSERT_TRUE(driver.WaitUntil(
        [&] {
            uint64_t held = 0;
            for (const auto& file : driver.Files()) held += file->GetBytesHeld();
            return held > (8u << 20);
        },
        60s));
    const int port = m_nginx->Port();
    m_nginx->Stop();
    ASSERT_TRUE(driver.WaitUntil([&] { return !driver.Errors().empty(); }, 60s));
    const auto error = driver.Errors().front();
    EXPECT_EQ(error.step, STEP_DOWNLOAD);
    // The range's transfer broke off again and again: the page names that, and the file.
    EXPECT_EQ(error.failure.kind, FailureClass::Interrupted) << DescribeFailure(error.failure);
    EXPECT_EQ(error.failure.attempts, CDownloadFile::kMaxFailedAttempts);
    // Both files download at once, so the first to give up may be either (under Wine the
    // framework installer is often still on its way); it must be one that was left unfinished.
    std::set<std::string> unfinished;
    for (const auto& file : driver.Files()) {
        if (!file->IsDone())
            unfinished.insert(platform::WideToUtf8(platform::FileNameOfPath(file->GetTargetPath())));
    }
    EXPECT_TRUE(error.failure.file == kProductFile || error.failure.file == kFrameworkFile)
        << error.failure.file;
    EXPECT_TRUE(unfinished.count(error.failure.file) == 1) << error.failure.file;
    manager.StopDownloadsAsync();
    std::this_thread::sleep_for(300ms);
    for (const auto& step : driver.Steps()) EXPECT_NE(step.step, STEP_MERGE);
    EXPECT_FALSE(PartFilesIn(Downloads()).empty());
    EXPECT_EQ(manager.GetState(), STATE_DOWNLOADING);

    ASSERT_TRUE(m_nginx->StartOnPort(port)) << m_nginx->ErrorLogText();
    manager.ResumeDownloadsAsync();
    ASSERT_TRUE(driver.WaitForStep(STEP_INSTALL_DONE, 120s));
    EXPECT_TRUE(PartFilesIn(Downloads()).empty());
    EXPECT_EQ(testsupport::ReadFile(Downloads() / kProductFile),
              testsupport::ReadFile(m_www / "files" / kProductFile));
}

// When nothing can be downloaded, the take-up names why: the check's own failure, or the probe's
// answer for the needed file.
TEST_F(MsgManagerFlow, FailedCheckOrProbeArrivesWithItsClassAndDetail) {
    StartServer();
    const std::string product = m_nginx->Url(std::string("files/") + kProductFile);
    const std::string framework = m_nginx->Url(std::string("files/") + kFrameworkFile);
    const std::string deadUrl = "https://" + std::string(testsupport::kServerHost) + ":" +
                                std::to_string(testsupport::FindFreePort()) + "/u.ini";
    struct Case {
        const char* name;
        const char* checkText;  // the update-check file; null: none is served
        bool deadServer;        // the check asks a port where nothing listens
        FailureReason expected;
    };
    const std::string gone =
        "[Movelo]\r\nCheckUpdateDownLoadUrl=" + m_nginx->Url("files/MoveloSetup-gone.exe") +
        "\r\nFrameworkUrl=" + framework + "\r\n";
    const std::string onlyFramework = "[Movelo]\r\nFrameworkUrl=" + framework + "\r\n";
    const Case cases[] = {
        {"unreachable check server", "", true, Failure(FailureClass::CheckUnreachable)},
        {"check file missing", nullptr, false, Failure(FailureClass::CheckStatus, "", 404)},
        {"no product section", "[Other]\r\nCheckUpdateDownLoadUrl=x\r\n", false,
         Failure(FailureClass::CheckNothingOffered)},
        {"product file missing", gone.c_str(), false,
         Failure(FailureClass::FileStatus, "MoveloSetup-gone.exe", 404)},
        {"product not listed", onlyFramework.c_str(), false,
         Failure(FailureClass::CheckNothingOffered, "MoveloSetup")},
    };
    (void)product;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_www / "version-checking/zq/movelo-update-checking.ini");
        if (c.checkText != nullptr) WriteUpdateCheckFile(c.checkText);
        CMsgManager manager;
        CFlowDriver driver(manager);
        driver.RequestUpdateCheck(c.deadServer ? deadUrl : UpdateCheckUrl());
        ASSERT_TRUE(driver.WaitUntil([&] { return driver.ResultCallbacks() == 1; }, 30s));
        EXPECT_FALSE(driver.LastResultTaken());
        const FailureReason failure = driver.LastTakeUp().failure;
        EXPECT_EQ(failure, c.expected) << DescribeFailure(failure);
    }
}

TEST_F(MsgManagerFlow, SetupEndingWithACodeFailsTheInstallationWithThatCode) {
    ConfigureDownloadedPeers("exit-code", 5);
    StartServer();
    WriteUpdateCheckFile(ProductSection());
    CMsgManager manager;
    CFlowDriver driver(manager);
    RunWholeFlow(manager, driver);
    EXPECT_EQ(driver.Steps().back().step, STEP_INSTALL_FAILED);
    EXPECT_EQ(manager.GetFailure(), Failure(FailureClass::SetupExitCode, kProductFile, 5, "Vantorel Movelo"))
        << DescribeFailure(manager.GetFailure());
    EXPECT_FALSE(std::filesystem::exists(InstallDir() / "MoveloApp.exe"));
    EXPECT_NE(LogText().find("setup: ended with code 5"), std::string::npos) << LogText();
}

// One line per step of a run, never one per block: what support needs to follow it.
TEST_F(MsgManagerFlow, ARunsLogHoldsALineForEachStep) {
    StartServer();
    WriteUpdateCheckFile(ProductSection());
    CMsgManager manager;
    CFlowDriver driver(manager);
    RunWholeFlow(manager, driver);
    ASSERT_EQ(driver.Steps().back().step, STEP_INSTALL_DONE);
    const std::string log = LogText();
    const std::string product = m_nginx->Url(std::string("files/") + kProductFile);
    const std::string expected[] = {
        "check: " + UpdateCheckUrl() + " status=200",
        "probe: " + product +
            " status=200 size=" + std::to_string(std::filesystem::file_size(m_www / "files" / kProductFile)),
        "range: " + std::string(kProductFile) + " bytes=0-",
        "join: " + U8(Downloads() / kProductFile) + " parts=",
        "signature: " + std::string(kProductFile) + " signer=",
        "signature: " + std::string(kFrameworkFile) + " signer=",
        "setup: start " + U8(Downloads() / kProductFile) + " /progress=",
        "setup: ended with code 0",
        "result: installed in " + U8(InstallDir()),
    };
    // As the log stores text: a Windows path's backslashes come doubled.
    for (const std::string& line : expected)
        EXPECT_NE(log.find(platform::EscapeLogText(line)), std::string::npos) << line << "\n" << log;
    EXPECT_NE(log.find("result=trusted"), std::string::npos);
    // A range that got all its bytes is logged as complete, not as libcurl's word for the stop.
    EXPECT_NE(log.find("result=complete"), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed writing received data"), std::string::npos) << log;
    // Each range attempt is one line, however many blocks it brought.
    size_t rangeLines = 0;
    for (size_t pos = log.find("range: "); pos != std::string::npos; pos = log.find("range: ", pos + 1))
        ++rangeLines;
    EXPECT_GE(rangeLines, driver.Files().size());
    EXPECT_LE(rangeLines, driver.Files().size() * 2);
}

// Every change of the flow's state is one log line, in the order the flow takes.
TEST_F(MsgManagerFlow, EachStateChangeIsOneLogLineInTheFlowsOrder) {
    StartServer();
    WriteUpdateCheckFile(ProductSection());
    CMsgManager manager;
    CFlowDriver driver(manager);
    RunWholeFlow(manager, driver);
    ASSERT_EQ(driver.Steps().back().step, STEP_INSTALL_DONE);
    const std::string log = LogText();
    const std::string expected[] = {
        "flow: state idle -> downloading, progress started",
        "flow: state downloading -> merging, every range is done",
        "flow: state merging -> installing, the setups run",
        "flow: state installing -> finished, every setup ended",
    };
    size_t from = 0;
    for (const std::string& line : expected) {
        const size_t at = log.find(line, from);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
        from = at + line.size();
    }
    size_t lines = 0;
    for (size_t pos = log.find("flow: state "); pos != std::string::npos;
         pos = log.find("flow: state ", pos + 1))
        ++lines;
    EXPECT_EQ(lines, std::size(expected)) << log;
}

// The flow keeps one failure, whoever met it: a range's comes to the job as the error listener
// got it, the retry forgets it, and a failed take-up keeps its own in the same place.
TEST_F(MsgManagerFlow, OneFailureFromTheRangeOrTheTakeUpUntilTheRetry) {
    StartServer("limit_rate 8m;");
    WriteUpdateCheckFile(ProductSection());
    CMsgManager manager;
    CFlowDriver driver(manager);
    CDownloadJob& job = driver.Job();
    EXPECT_FALSE(job.Failure().Failed());
    driver.RequestUpdateCheck(UpdateCheckUrl());
    ASSERT_TRUE(driver.WaitUntil([&] { return driver.ResultCallbacks() == 1; }, 30s));
    ASSERT_TRUE(driver.LastResultTaken());
    ASSERT_TRUE(driver.WaitUntil(
        [&] {
            uint64_t held = 0;
            for (const auto& file : driver.Files()) held += file->GetBytesHeld();
            return held > (4u << 20);
        },
        60s));
    const int port = m_nginx->Port();
    m_nginx->Stop();
    // Two files download at once, so the first range to give up may be either; the job's failure
    // is the one that range announced.
    ASSERT_TRUE(driver.WaitUntil(
        [&] {
            const FailureReason kept = job.Failure();
            for (const auto& error : driver.Errors())
                if (error.failure == kept) return true;
            return false;
        },
        60s))
        << DescribeFailure(job.Failure());
    job.Stop();
    manager.WaitForStopAll();  // no range still failing against the stopped server
    ASSERT_TRUE(m_nginx->StartOnPort(port)) << m_nginx->ErrorLogText();
    ASSERT_TRUE(job.Resume());
    EXPECT_FALSE(job.Failure().Failed()) << DescribeFailure(job.Failure());
    ASSERT_TRUE(driver.WaitForStep(STEP_INSTALL_DONE, 120s));
    EXPECT_FALSE(job.Failure().Failed()) << DescribeFailure(job.Failure());

    // A take-up that finds nothing: its failure is the job's, and a later one replaces it.
    CMsgManager second;
    CDownloadJob fresh(second);
    const DownloadJobResult none = fresh.TakeUp({}, Failure(FailureClass::CheckUnreachable));
    EXPECT_EQ(fresh.Failure(), none.failure);
    EXPECT_FALSE(fresh.Resume()) << "nothing was taken up";
    const DownloadJobResult unlisted = fresh.TakeUp({{m_nginx->Url("files/other.exe"), 10}});
    ASSERT_EQ(unlisted.outcome, DownloadJobOutcome::NotListed);
    EXPECT_EQ(fresh.Failure(), unlisted.failure);
}

TEST_F(MsgManagerFlow, RefusedSignatureFailsTheInstallationButTheOtherRunnersRun) {
    // The framework installer (first in the queue) is signed by a key nobody trusts.
    StageServedPeer(PeerKind::FrameworkInstaller, kFrameworkFile, 0, Signer::Stranger);
    StartServer();
    WriteUpdateCheckFile(ProductSection());
    CMsgManager manager;
    CFlowDriver driver(manager);
    RunWholeFlow(manager, driver);
    EXPECT_EQ(driver.Steps().back().step, STEP_INSTALL_FAILED);
    EXPECT_FALSE(std::filesystem::exists(m_scratch.Dir() / "netfx-args.txt"));      // never started
    EXPECT_TRUE(std::filesystem::is_regular_file(InstallDir() / "MoveloApp.exe"));  // the product setup ran
    FailureReason untrusted = Failure(FailureClass::Untrusted, kFrameworkFile, 0, ".NET Framework 4.5.2");
    untrusted.rule = "untrusted-root";
    EXPECT_EQ(manager.GetFailure(), untrusted) << DescribeFailure(manager.GetFailure());
    // Nothing is left under the genuine file's name; the trusted one stays for a later run.
    EXPECT_FALSE(std::filesystem::exists(Downloads() / kFrameworkFile));
    EXPECT_TRUE(std::filesystem::exists(Downloads() / kProductFile));
    EXPECT_NE(LogText().find("result=untrusted signer"), std::string::npos) << LogText();
}

TEST_F(MsgManagerFlow, NothingUsableGivesOneCallbackWithAnEmptyMap) {
    StartServer();
    WriteUpdateCheckFile("[Other]\r\nCheckUpdateDownLoadUrl=" + m_nginx->Url("files/x.exe") + "\r\n");
    const std::string urls[] = {UpdateCheckUrl(), "https://" + std::string(testsupport::kServerHost) + ":" +
                                                      std::to_string(testsupport::FindFreePort()) + "/u.ini"};
    for (const std::string& url : urls) {
        CMsgManager manager;
        std::atomic<int> calls{0};
        std::atomic<bool> empty{false};
        manager.StartUpdateCheck(url, [&](const UrlSizeMap& map, const FailureReason&, const ProbeTable&) {
            empty = map.empty();
            ++calls;
            return false;
        });
        for (int i = 0; i < 300 && calls == 0; ++i) std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(calls, 1) << url;
        EXPECT_TRUE(empty) << url;
    }
}

// A new version published while the ranges run (here while they pause, so that every range asks
// again): the ranges meet it, the download starts over once from a new probe, and the joined file
// is the server's one version.
TEST_F(MsgManagerFlow, FileChangedOnTheServerStartsOverOnceAndInstallsTheNewVersion) {
    StartServer("limit_rate 8m;");
    WriteUpdateCheckFile(ProductSection());
    CMsgManager manager;
    CFlowDriver driver(manager);
    driver.RequestUpdateCheck(UpdateCheckUrl());
    ASSERT_TRUE(driver.WaitUntil([&] { return driver.ResultCallbacks() == 1; }, 30s));
    ASSERT_TRUE(driver.WaitUntil(
        [&] {
            uint64_t held = 0;
            for (const auto& file : driver.Files()) held += file->GetBytesHeld();
            return held > (8u << 20);
        },
        60s));
    manager.StopDownloadsAsync();
    std::this_thread::sleep_for(500ms);
    // The same bytes under a new modification time: a new ETag and Last-Modified, a new version.
    const auto served = m_www / "files" / kProductFile;
    std::filesystem::last_write_time(served,
                                     std::filesystem::last_write_time(served) + std::chrono::hours(1));
    manager.ResumeDownloadsAsync();
    ASSERT_TRUE(driver.WaitForStep(STEP_INSTALL_DONE, 120s)) << LogText();
    EXPECT_EQ(manager.GetRestartCount(), 1);
    EXPECT_TRUE(driver.Errors().empty());
    EXPECT_TRUE(PartFilesIn(Downloads()).empty());
    EXPECT_EQ(testsupport::ReadFile(Downloads() / kProductFile), testsupport::ReadFile(served));
    EXPECT_EQ(WriteTimeOf(Downloads() / kProductFile), WriteTimeOf(served));
    const std::string log = LogText();
    for (const std::string& line : {"gave up: file-changed file=" + std::string(kProductFile),
                                    "restart: " + std::string(kProductFile) + " changed on the server",
                                    "probe: " + m_nginx->Url(std::string("files/") + kProductFile),
                                    "restart: " + std::string(kProductFile) + " starts over: "})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// The digest the update check names: right, the setup installs; wrong, the joined file is deleted
// before any signature check and the page says it was damaged.
TEST_F(MsgManagerFlow, NamedDigestIsCheckedBeforeTheSetupRuns) {
    StartServer();
    Sha256Digest digest{};
    ASSERT_TRUE(Sha256OfFile(W(m_www / "files" / kProductFile), digest));
    const std::string right = Sha256Hex(digest);
    std::string wrong = right;
    wrong[10] = wrong[10] == '0' ? '1' : '0';
    for (const std::string& named : {right, wrong}) {
        SCOPED_TRACE(named == right ? "right digest" : "wrong digest");
        std::filesystem::remove(Downloads() / kProductFile);
        std::filesystem::remove(Downloads() / kFrameworkFile);
        WriteUpdateCheckFile(ProductSection() + std::string(kProductFile) + ".sha256=" + named + "\r\n");
        const size_t logBefore = LogText().size();
        CMsgManager manager;
        CFlowDriver driver(manager);
        RunWholeFlow(manager, driver);
        const std::string log = LogText().substr(logBefore);
        if (named == right) {
            EXPECT_EQ(driver.Steps().back().step, STEP_INSTALL_DONE);
            EXPECT_NE(log.find("digest: " + std::string(kProductFile) + " sha256=" + right + " matches"),
                      std::string::npos)
                << log;
        } else {
            EXPECT_EQ(driver.Steps().back().step, STEP_INSTALL_FAILED);
            EXPECT_EQ(manager.GetFailure(), Failure(FailureClass::Damaged, kProductFile))
                << DescribeFailure(manager.GetFailure());
            EXPECT_FALSE(std::filesystem::exists(Downloads() / kProductFile));
            EXPECT_TRUE(PartFilesIn(Downloads()).empty());
            EXPECT_EQ(log.find("signature: " + std::string(kProductFile)), std::string::npos)
                << "the damaged file reached the signature check";
        }
    }
}
