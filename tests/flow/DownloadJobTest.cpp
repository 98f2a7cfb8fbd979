// The download job against nginx on loopback: which files a probed map gives, which are reused
// and which planned, how the ranges follow each other for the join, what a failed take-up leaves
// behind, and the installing order of a reused file beside a downloaded one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "FlowDriver.h"
#include "FlowFixture.h"
#include "download/DownloadFile.h"
#include "download/DownloadTotals.h"
#include "flow/DownloadJob.h"
#include "platform/NamedObjectScope.h"
#include "platform/Paths.h"
#include "platform/TextConv.h"
#include "runners/NetFrameworkCheck.h"
#include "support/ScratchDir.h"

using namespace std::chrono_literals;
using testsupport::PeerKind;

namespace {

// The text names that job.Files() gives the framework installer and the product setup. The
// framework's text is also the detail of a NotListed failure.
constexpr const char* kFrameworkText = "NDP452";
constexpr const char* kProductText = "MoveloSetup";

struct ExpectedFile {
    const char* text;
    DownloadJobAction action;
    // cut is compared with whether more than one range was planned for the file.
    bool cut;  // planned in more than one range
};

}  // namespace

class DownloadJobTest : public FlowFixture {
protected:
    void SetUp() override {
        FlowFixture::SetUp();
        // Returns early on a fatal fixture failure, so no named object scope is set.
        if (HasFatalFailure()) return;
        // A scope named by process id, so that named objects of this test run do not meet those of
        // another process. The old scope is kept so TearDown can put it back.
        m_oldScope = platform::SetNamedObjectScope(L"job" + std::to_wstring(::getpid()));
    }
    void TearDown() override {
        // Restores the scope before the base class tears down, the reverse of SetUp.
        platform::SetNamedObjectScope(m_oldScope);
        FlowFixture::TearDown();
    }

    // nginx over the staged files, and the same files again where byte ranges are not served.
    void StartServers(const std::string& extra = "") {
        // A second location over the same files with max_ranges 0, so that nginx serves whole
        // bodies and ignores byte ranges. Any extra configuration is appended.
        StartServer("location /noranges/ { alias " + testsupport::ServerPath(m_www / "files") +
                    "/; max_ranges 0; }\n" + extra);
    }
    std::string Url(const std::string& folder, const char* file) const { return m_nginx->Url(folder + file); }
    // The update check's map for these addresses, with its sizes and server times; their range
    // answers and failures go to m_probes, as the check hands them over.
    UrlSizeMap Probe(const std::vector<std::string>& urls) {
        UrlSizeMap map;
        // Cleared first, so the table holds only this call's addresses. A repeated address keeps
        // its last probe.
        m_probes.clear();
        for (const std::string& url : urls) {
            m_probes[url] = ProbeAddress(url);
            map[url] = m_probes[url].nSize;
        }
        return map;
    }
    void SetFrameworkRecorded(bool recorded) {
        // Deletes the whole key first, so that a value set for an earlier case cannot remain.
        m_scratch.Registry().DeleteTree(platform::RegHive::LocalMachine,
                                        L"SOFTWARE\\Microsoft\\NET Framework Setup", 0);
        if (recorded) {
            platform::RegValue release;
            release.type = platform::RegType::Dword;
            release.number = kNetFramework452Release;
            ASSERT_EQ(
                m_scratch.Registry().SetValue(platform::RegHive::LocalMachine,
                                              L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full",
                                              L"Release", 0, release, true),
                platform::kErrorSuccess);
        }
        // The installer's own check must agree with the state just set, so that each case starts
        // from the state it names.
        ASSERT_EQ(IsNetFrameworkAtLeast(kNetFramework452Release), recorded);
    }
    // A complete earlier download: the served bytes with the server's time.
    void PlaceCompleteDownload(const char* file) {
        std::filesystem::create_directories(Downloads());
        // Overwriting lets a case place a file that an earlier placement left behind. The copy's
        // time is set to the served file's time, so it matches what the probe reports.
        std::filesystem::copy_file(m_www / "files" / file, Downloads() / file,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::last_write_time(Downloads() / file,
                                         std::filesystem::last_write_time(m_www / "files" / file));
    }

    std::wstring m_oldScope;
    ProbeTable m_probes;
};

TEST_F(DownloadJobTest, TakeUpPicksReusesAndPlansInTheJoinOrder) {
    // 101u << 20 is 105,906,176 bytes, above 100 MiB (104,857,600 bytes).
    StageServedPeer(PeerKind::ProductSetup, kProductFile,
                    101u << 20);  // above 100 MiB: cut when ranges are served
    StageServedPeer(PeerKind::FrameworkInstaller, kFrameworkFile, 0);
    StartServers();
    const std::string product = Url("files/", kProductFile);
    const std::string productNoRanges = Url("noranges/", kProductFile);
    const std::string framework = Url("files/", kFrameworkFile);
    struct Case {
        const char* label;
        bool frameworkRecorded;
        std::vector<const char*> complete;  // already in the Downloads folder
        std::vector<std::string> urls;
        DownloadJobOutcome outcome;
        std::vector<ExpectedFile> files;
    };
    using A = DownloadJobAction;
    const std::vector<Case> cases = {
        {"framework missing: framework first, product cut",
         false,
         {},
         {product, framework},
         DownloadJobOutcome::Download,
         {{kFrameworkText, A::Download, false}, {kProductText, A::Download, true}}},
        {"framework reused, product planned",
         false,
         {kFrameworkFile},
         {product, framework},
         DownloadJobOutcome::Download,
         {{kFrameworkText, A::Reuse, false}, {kProductText, A::Download, true}}},
        {"product reused, framework planned",
         false,
         {kProductFile},
         {product, framework},
         DownloadJobOutcome::Download,
         {{kFrameworkText, A::Download, false}, {kProductText, A::Reuse, false}}},
        {"server without ranges: one range above 100 MiB",
         true,
         {},
         {productNoRanges},
         DownloadJobOutcome::Download,
         {{kProductText, A::Download, false}}},
        {"everything reused: install only",
         false,
         {kProductFile, kFrameworkFile},
         {product, framework},
         DownloadJobOutcome::InstallOnly,
         {{kFrameworkText, A::Reuse, false}, {kProductText, A::Reuse, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts with an empty Downloads folder, so a file placed or planned by an
        // earlier case cannot be reused.
        std::filesystem::remove_all(Downloads());
        for (const char* file : c.complete) PlaceCompleteDownload(file);
        SetFrameworkRecorded(c.frameworkRecorded);
        // The totals are process-wide, so they are reset before each take-up and compared
        // afterwards with what this case planned.
        DownloadTotals::Reset();
        const UrlSizeMap map = Probe(c.urls);
        CMsgManager manager;
        CDownloadJob job(manager);

        const DownloadJobResult result = job.TakeUp(map, FailureReason(), m_probes);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_TRUE(result.Taken());
        ASSERT_EQ(job.Files().size(), c.files.size());
        uint32_t plannedBytes = 0;
        int plannedFiles = 0;
        // A single cursor is enough because the ranges come grouped by target, in the files'
        // order. Reused files have no ranges and leave it where it is.
        size_t next = 0;  // the first range of the next planned file
        for (size_t i = 0; i < c.files.size(); ++i) {
            const DownloadJobFile& file = job.Files()[i];
            SCOPED_TRACE(file.text);
            EXPECT_EQ(file.text, c.files[i].text);
            EXPECT_EQ(file.action, c.files[i].action);
            const std::string name = platform::FileNameOfUrl(file.url);
            EXPECT_EQ(file.target, W(Downloads() / name));
            EXPECT_EQ(file.size, std::filesystem::file_size(m_www / "files" / name));
            // Reused files plan no ranges and count neither in the planned bytes nor in the
            // planned files.
            if (file.action == A::Reuse) continue;
            plannedBytes += file.size;
            ++plannedFiles;
            // Its ranges follow one another from byte 0, as the merger joins them.
            uint64_t covered = 0;
            size_t count = 0;
            // Takes every following range with this file's target. Range i must start where the
            // earlier ones ended: range 0 at byte 0, range 1 at range 0's length, and so on. Their
            // lengths must add up to the file size.
            for (; next < job.Ranges().size() && job.Ranges()[next]->GetTargetPath() == file.target;
                 ++next, ++count) {
                const CDownloadFile& range = *job.Ranges()[next];
                EXPECT_EQ(range.GetUrl(), file.url);
                EXPECT_EQ(range.GetRangeIndex(), count);
                EXPECT_EQ(range.GetFirstByte(), covered);
                covered += range.GetRangeLength();
            }
            EXPECT_EQ(covered, file.size);
            // Only the product on a server that serves ranges is cut. The no-ranges case gets one
            // range despite its 101 MiB.
            EXPECT_EQ(count > 1, c.files[i].cut) << count << " ranges";
        }
        EXPECT_EQ(next, job.Ranges().size()) << "every range belongs to a planned file, in the files' order";
        // Only planned files count toward the totals; reused files add nothing.
        EXPECT_EQ(DownloadTotals::TotalBytes(), plannedBytes);
        EXPECT_EQ(DownloadTotals::FileCount(), plannedFiles);
        EXPECT_EQ(manager.GetState(), STATE_IDLE) << "nothing starts before Start";
    }
}

TEST_F(DownloadJobTest, FailedTakeUpSaysWhatWasMissingAndLeavesNothingToStart) {
    StageServedPeer(PeerKind::ProductSetup, kProductFile, 0);
    StageServedPeer(PeerKind::FrameworkInstaller, kFrameworkFile, 0);
    ConfigureDownloadedPeer(kFrameworkFile,
                            {{"object_scope", platform::WideToUtf8(platform::NamedObjectScope())},
                             {"args_file", U8(m_scratch.Dir() / "netfx-args.txt")}});
    StartServers();
    const std::string product = Url("files/", kProductFile);
    const std::string framework = Url("files/", kFrameworkFile);
    const std::string missingProduct = Url("gone/", kProductFile);  // answers 404
    struct Case {
        const char* label;
        bool frameworkRecorded;
        bool frameworkComplete;
        std::vector<std::string> urls;
        DownloadJobOutcome outcome;
        std::string detail;
    };
    // The detail names what was missing: the framework's text when it is not listed, or the
    // address that gave no size.
    const std::vector<Case> cases = {
        {"nothing offered", true, false, {}, DownloadJobOutcome::NothingOffered, ""},
        {"framework not listed", false, false, {product}, DownloadJobOutcome::NotListed, kFrameworkText},
        {"product without a size", true, false, {missingProduct}, DownloadJobOutcome::NoSize, missingProduct},
        {"planned framework dropped",
         false,
         false,
         {framework, missingProduct},
         DownloadJobOutcome::NoSize,
         missingProduct},
        {"reused framework no longer queued",
         false,
         true,
         {framework, missingProduct},
         DownloadJobOutcome::NoSize,
         missingProduct},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Removed in every case, so the framework is complete in Downloads only where the case
        // asks for it.
        std::filesystem::remove(Downloads() / kFrameworkFile);
        if (c.frameworkComplete) PlaceCompleteDownload(kFrameworkFile);
        SetFrameworkRecorded(c.frameworkRecorded);
        DownloadTotals::Reset();
        const UrlSizeMap map = Probe(c.urls);
        CMsgManager manager;
        CDownloadJob job(manager);

        const DownloadJobResult result = job.TakeUp(map, FailureReason(), m_probes);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.detail, c.detail);
        EXPECT_FALSE(result.Taken());
        EXPECT_TRUE(job.Files().empty());
        EXPECT_TRUE(job.Ranges().empty());
        EXPECT_EQ(DownloadTotals::TotalBytes(), 0u);
        EXPECT_EQ(DownloadTotals::FileCount(), 0);
        // With nothing taken up, Start refuses and the manager stays idle.
        EXPECT_FALSE(job.Start(nullptr, nullptr, nullptr));
        EXPECT_EQ(manager.GetState(), STATE_IDLE);
        // Whatever the take-up had queued is gone: running the queue installs nothing.
        manager.RunInstallers();
        // Polls every 10 ms, up to 500 times (about 5 s), for the queue to finish.
        for (int i = 0; i < 500 && manager.GetState() != STATE_FINISHED; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(manager.GetState(), STATE_FINISHED);
        // Also covers the cases where the framework was planned or reused before the product's
        // missing size ended the take-up.
        EXPECT_FALSE(std::filesystem::exists(m_scratch.Dir() / "netfx-args.txt"));
    }
}

TEST_F(DownloadJobTest, ReusedFileInstallsBeforeTheDownloadedOne) {
    StageServedPeer(PeerKind::ProductSetup, kProductFile, 0);
    StageServedPeer(PeerKind::FrameworkInstaller, kFrameworkFile, 0);
    ConfigureDownloadedPeer(kProductFile, {{"registry_root", U8(m_scratch.Dir() / "registry")},
                                           {"machine", "amd64"},
                                           {"step_ms", "5"},
                                           {"linger_ms", "50"}});
    ConfigureDownloadedPeer(
        kFrameworkFile,
        {{"object_scope", platform::WideToUtf8(platform::NamedObjectScope())}, {"step_ms", "5"}});
    StartServers();
    // The framework is complete in Downloads but not recorded as installed, so it is needed and
    // can be reused.
    PlaceCompleteDownload(kFrameworkFile);
    SetFrameworkRecorded(false);
    const std::string product = Url("files/", kProductFile);
    const UrlSizeMap map = Probe({product, Url("files/", kFrameworkFile)});
    // Only log lines written after this point are searched below, so earlier cases' requests do
    // not count.
    const size_t accessBefore = m_nginx->AccessLogText().size();

    CMsgManager manager;
    CFlowDriver driver(manager);
    ASSERT_TRUE(driver.TakeUpResult(map, FailureReason(), m_probes));
    EXPECT_EQ(driver.ReusedFiles(), 1);
    ASSERT_FALSE(driver.Files().empty());
    // Every planned range belongs to the product's address; the reused framework is not downloaded
    // again.
    for (const auto& range : driver.Files()) EXPECT_EQ(range->GetUrl(), product);
    ASSERT_TRUE(driver.WaitForStep(STEP_INSTALL_DONE, 120s));

    // Downloaded files are queued after their join, behind the reused one: the framework installer
    // runs first here, though the product setup goes first when both are downloaded.
    std::vector<std::wstring> installNames;
    for (const auto& record : driver.Records()) {
        if (record.info.nKind != KIND_INSTALL) continue;
        // Consecutive install records with the same status fold into one entry, so each installer
        // appears once, in the order it ran.
        if (installNames.empty() || installNames.back() != record.info.strStatus)
            installNames.push_back(record.info.strStatus);
    }
    EXPECT_EQ(installNames, (std::vector<std::wstring>{L".NET Framework 4.5.2", L"Vantorel Movelo"}));
    const std::string access = m_nginx->AccessLogText().substr(accessBefore);
    // No request for the reused framework reached the server; the product was fetched.
    EXPECT_EQ(access.find(std::string("GET /files/") + kFrameworkFile), std::string::npos) << access;
    EXPECT_NE(access.find(std::string("GET /files/") + kProductFile), std::string::npos) << access;
    // The joined download equals the served file byte for byte.
    EXPECT_EQ(testsupport::ReadFile(Downloads() / kProductFile),
              testsupport::ReadFile(m_www / "files" / kProductFile));
}
