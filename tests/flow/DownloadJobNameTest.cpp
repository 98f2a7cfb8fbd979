// A needed file's address whose file name is not a plain file name (another folder through "\",
// a stream, a device, a dot segment) ends the take-up with its own failure before anything is
// written, and the page gets a name it can show.
#include <gtest/gtest.h>

#include <filesystem>

#include "download/DownloadTotals.h"
#include "flow/DownloadJob.h"
#include "platform/FilePath.h"
#include "platform/TextConv.h"
#include "runners/NetFrameworkCheck.h"
#include "state/InstallPublic.h"
#include "support/ScratchPlatform.h"
#include "support/ProcessState.h"

namespace {

class DownloadJobNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetProcessState();
        testsupport::WriteFile(m_scratch.Dir() / "prog/skin_anima/Config.ini",
                               "[Config]\r\ninsatll_software_name=MoveloSetup\r\n");
        CInstallPublic::Instance()->ReadConfig(platform::Utf8ToWide((m_scratch.Dir() / "prog").string()) +
                                               L"/");
        // The framework is recorded: only the product setup is needed.
        platform::RegValue release;
        release.type = platform::RegType::Dword;
        release.number = kNetFramework452Release;
        ASSERT_EQ(m_scratch.Registry().SetValue(platform::RegHive::LocalMachine,
                                                L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full",
                                                L"Release", 0, release, true),
                  platform::kErrorSuccess);
    }
    void TearDown() override { testsupport::ResetProcessState(); }

    // Every entry below the scratch folder, so that a file written anywhere shows.
    size_t EntriesBelowScratch() const {
        size_t count = 0;
        for (auto it = std::filesystem::recursive_directory_iterator(m_scratch.Dir().Path());
             it != std::filesystem::recursive_directory_iterator(); ++it)
            ++count;
        return count;
    }

    testsupport::ScratchPlatform m_scratch;
};

}  // namespace

TEST_F(DownloadJobNameTest, AServerNameThatIsNoPlainFileNameIsRefusedBeforeAnythingIsWritten) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://h/a/..\\..\\..\\Windows\\System32\\x.dll?MoveloSetup",
         "..\\..\\..\\Windows\\System32\\x.dll"},
        {"https://h/a/MoveloSetup.exe:payload.exe", "MoveloSetup.exe:payload.exe"},
        {"https://h/MoveloSetup/..", ".."},
        {"https://h/a/NUL.exe?MoveloSetup", "NUL.exe"},
        {"https://h/a/x\x01y.exe?MoveloSetup", "x?y.exe"},  // shown without the control character
    };
    const size_t before = EntriesBelowScratch();
    for (const auto& [url, shown] : cases) {
        SCOPED_TRACE(url);
        CMsgManager manager;
        CDownloadJob job(manager);
        const DownloadJobResult result = job.TakeUp({{url, 1000}});
        EXPECT_EQ(result.outcome, DownloadJobOutcome::BadFileName);
        EXPECT_EQ(result.detail, url);
        EXPECT_EQ(result.failure.kind, FailureClass::BadFileName);
        EXPECT_EQ(result.failure.file, shown);
        EXPECT_FALSE(result.Taken());
        EXPECT_TRUE(job.Files().empty());
        EXPECT_TRUE(job.Ranges().empty());
        EXPECT_EQ(DownloadTotals::TotalBytes(), 0u);
    }
    // The Downloads folder may have been made; nothing else.
    std::error_code ec;
    std::filesystem::remove(m_scratch.Home() / "Downloads", ec);
    EXPECT_EQ(EntriesBelowScratch(), before);
}

TEST_F(DownloadJobNameTest, APlainNameIsPlannedInsideDownloads) {
    CMsgManager manager;
    CDownloadJob job(manager);
    const DownloadJobResult result = job.TakeUp({{"https://h/a/%2e%2e%5cMoveloSetup.exe", 1000}});
    ASSERT_TRUE(result.Taken());
    ASSERT_EQ(job.Files().size(), 1u);
    const std::filesystem::path target = platform::ToPath(job.Files()[0].target);
    EXPECT_EQ(target.filename().string(), "%2e%2e%5cMoveloSetup.exe");
    EXPECT_TRUE(std::filesystem::equivalent(target.parent_path(), m_scratch.Home() / "Downloads"));
    job.Reset();
}
