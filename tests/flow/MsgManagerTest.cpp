// The manager's own rules, with real ranges and real part files but no transfer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FlowDriver.h"
#include "download/DownloadFile.h"
#include "download/PartMerger.h"
#include "flow/MsgManager.h"
#include "platform/FilePath.h"
#include "platform/TextConv.h"
#include "state/InstallPublic.h"
#include "support/ScratchPlatform.h"
#include "support/ProcessState.h"

using namespace std::chrono_literals;

namespace {

// Nothing listens there: a range's size probe fails at once.
constexpr const char* kDeadUrl = "https://127.0.0.1:1/MoveloSetup.exe";

class MsgManagerTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::ResetProcessState(); }
    void TearDown() override { testsupport::ResetProcessState(); }
    testsupport::ScratchPlatform m_scratch;
};

}  // namespace

// Ranges whose parts are already complete finish on their own workers at about the same moment;
// exactly one of them may start the merge.
TEST_F(MsgManagerTest, RangesFinishingTogetherStartOneMerge) {
    constexpr int kRanges = 6;
    constexpr uint32_t kLength = 1000;
    for (int round = 0; round < 15; ++round) {
        const std::filesystem::path target =
            m_scratch.Dir() / ("round" + std::to_string(round)) / "setup.exe";
        std::filesystem::create_directories(target.parent_path());
        CMsgManager manager;
        std::vector<std::shared_ptr<CDownloadFile>> ranges;
        for (int i = 0; i < kRanges; ++i) {
            auto range = std::make_shared<CDownloadFile>(kDeadUrl, platform::FromPath(target));
            range->SetRange(i * kLength, kLength, kLength);
            testsupport::WriteFile(std::filesystem::path(target) += "_" + std::to_string(i),
                                   std::string(kLength, static_cast<char>('a' + i)));
            manager.AddDownload(range);
            ranges.push_back(range);
        }
        std::mutex mtx;
        std::vector<E_MSG_STEP> steps;
        std::atomic<int> closing{0};
        manager.StartProgress(
            [&](const _tagDownloadInfo& info) {
                if (info.nKind == KIND_DOWNLOAD && info.dPercent == 100.0) ++closing;
            },
            [&](const StepTable&, const E_MSG_STEP& step) {
                std::lock_guard<std::mutex> lock(mtx);
                steps.push_back(step);
            },
            [](const FailureReason&, const E_MSG_STEP&) {});
        for (auto& range : ranges) range->Start();
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard<std::mutex> lock(mtx);
                if (!steps.empty() &&
                    (steps.back() == STEP_INSTALL_DONE || steps.back() == STEP_INSTALL_FAILED))
                    break;
            }
            std::this_thread::sleep_for(10ms);
        }
        for (auto& range : ranges) range->Stop();
        std::lock_guard<std::mutex> lock(mtx);
        // No runner is configured here, so the product check fails the installation.
        ASSERT_EQ(steps, (std::vector<E_MSG_STEP>{STEP_MERGE, STEP_DOWNLOAD, STEP_INSTALL_FAILED}))
            << "round " << round;
        EXPECT_EQ(closing, 1);
        EXPECT_EQ(std::filesystem::file_size(target), kRanges * kLength);
        EXPECT_EQ(testsupport::ReadFile(target).substr(kLength * 2, 3), "ccc");
    }
}

// The closing and installation records: what the listener sees, field by field.
TEST_F(MsgManagerTest, InstallRecordsCarryNameAndPercentOnly) {
    CMsgManager manager;
    std::vector<_tagDownloadInfo> records;
    manager.StartProgress([&](const _tagDownloadInfo& info) { records.push_back(info); },
                          [](const StepTable&, const E_MSG_STEP&) {},
                          [](const FailureReason&, const E_MSG_STEP&) {});
    manager.StopProgress();
    manager.OnInstallProgress(L"Vantorel Movelo", 42.5);
    manager.OnInstallProgress(L"Vantorel Movelo", 58.8);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].strStatus, L"Vantorel Movelo");
    EXPECT_EQ(records[1].dPercent, 58.8);
    EXPECT_EQ(records[1].nKind, KIND_INSTALL);
    EXPECT_TRUE(records[1].strSpeed.empty());
    EXPECT_TRUE(records[1].strRemain.empty());
    EXPECT_TRUE(records[1].strUrl.empty());
}

TEST_F(MsgManagerTest, ARangeThatGivesUpRaisesTheErrorSignalOnce) {
    const std::filesystem::path target = m_scratch.Dir() / "setup.exe";
    CMsgManager manager;
    auto range = std::make_shared<CDownloadFile>(kDeadUrl, platform::FromPath(target));
    range->SetRange(0, 100, 100);
    manager.AddDownload(range);
    std::atomic<int> errors{0};
    std::atomic<int> kind{-1};
    manager.StartProgress([](const _tagDownloadInfo&) {}, [](const StepTable&, const E_MSG_STEP&) {},
                          [&](const FailureReason& failure, const E_MSG_STEP& step) {
                              kind = static_cast<int>(failure.kind);
                              if (step == STEP_DOWNLOAD) ++errors;
                          });
    range->Start();
    for (int i = 0; i < 1000 && errors == 0; ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(300ms);
    range->Stop();
    EXPECT_EQ(errors, 1);
    // The size could not be learned, attempt after attempt: no transfer came through.
    EXPECT_EQ(kind, static_cast<int>(FailureClass::Interrupted));
    EXPECT_EQ(manager.GetFailure().kind, FailureClass::Interrupted);
    EXPECT_EQ(manager.GetState(), STATE_DOWNLOADING);
}

// Nobody stopped the timer: destruction still ends it and returns.
TEST_F(MsgManagerTest, DestructionWhileTheTimerRunsCompletes) {
    auto manager = std::make_unique<CMsgManager>();
    std::atomic<int> reports{0};
    manager->StartProgress([&](const _tagDownloadInfo&) { ++reports; },
                           [](const StepTable&, const E_MSG_STEP&) {},
                           [](const FailureReason&, const E_MSG_STEP&) {});
    std::this_thread::sleep_for(1200ms);
    const auto before = std::chrono::steady_clock::now();
    manager.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    EXPECT_GE(reports, 1);  // a report on the first pass after 500 ms, even with no range
}

// A second check while the first still runs: each keeps its own callback and calls it once.
TEST_F(MsgManagerTest, EveryUpdateCheckEndsWithItsOwnCallback) {
    std::atomic<int> first{0}, second{0};
    {
        CMsgManager manager;
        manager.StartUpdateCheck(kDeadUrl,
                                 [&](const UrlSizeMap& map, const FailureReason&, const ProbeTable&) {
                                     EXPECT_TRUE(map.empty());
                                     ++first;
                                     return false;
                                 });
        manager.StartUpdateCheck(kDeadUrl,
                                 [&](const UrlSizeMap& map, const FailureReason&, const ProbeTable&) {
                                     EXPECT_TRUE(map.empty());
                                     ++second;
                                     return false;
                                 });
        for (int i = 0; i < 500 && (first == 0 || second == 0); ++i) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(MsgManagerInstance, OneSharedManagerUntilReleased) {
    CMsgManager::Release();  // safe when never made
    std::vector<CMsgManager*> seen(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = CMsgManager::Instance(); });
    for (auto& t : threads) t.join();
    for (CMsgManager* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(seen[0]->GetState(), STATE_IDLE);
    CMsgManager::Release();
}

// A file that changed on the server starts over once; the second change in a row reaches the
// page. A resume gives it one more start.
TEST_F(MsgManagerTest, AChangedFileStartsOverOnceThenFails) {
    CMsgManager manager;
    std::mutex mtx;
    std::vector<FailureReason> errors;
    manager.StartProgress([](const _tagDownloadInfo&) {}, [](const StepTable&, const E_MSG_STEP&) {},
                          [&](const FailureReason& failure, const E_MSG_STEP&) {
                              std::lock_guard<std::mutex> lock(mtx);
                              errors.push_back(failure);
                          });
    FailureReason changed;
    changed.kind = FailureClass::FileChanged;
    changed.file = "setup.exe";
    manager.OnPartFailed(changed);  // starts over (nothing is registered: the restart ends at once)
    std::this_thread::sleep_for(200ms);
    manager.OnPartFailed(changed);  // the new plan met a change too
    {
        std::lock_guard<std::mutex> lock(mtx);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], changed);
    }
    EXPECT_EQ(manager.GetFailure(), changed);
    manager.ResumeDownloadsAsync();
    std::this_thread::sleep_for(100ms);
    manager.OnPartFailed(changed);
    std::lock_guard<std::mutex> lock(mtx);
    EXPECT_EQ(errors.size(), 1u) << "a resume allows one more start";
    EXPECT_FALSE(manager.GetFailure().Failed());
}
