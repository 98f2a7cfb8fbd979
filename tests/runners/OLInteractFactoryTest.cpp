/*
 * Tests how COLInteractFactory turns a specification text into a runner. The part before the first
 * comma names the runner class and is looked up whole, with letter case counting. The rest becomes
 * the display name. A created runner carries the setup and progress paths it was given, has not
 * run and shows no progress. The second test checks that a files-in-use prompt set on the shared
 * factory reaches the chainer runners it creates afterwards.
 */
#include <gtest/gtest.h>

#include "RunnerFixture.h"
#include "runners/CInnosetupOLInteract.h"
#include "runners/ChainerLayout.h"
#include "runners/ConfigOLInteract.h"
#include "runners/FixedFilesInUseAnswer.h"
#include "runners/OLInteractFactory.h"

using namespace runnertest;

namespace {

class OLInteractFactory : public RunnerFixture {};

}  // namespace

TEST_F(OLInteractFactory, SpecificationGivesClassAndDisplayName) {
    const struct {
        const wchar_t* spec;
        const char* kind;  // null: no runner
        const wchar_t* displayName;
    } cases[] = {
        {L"CConfigOLInteract", "config", L""},
        {L"CConfigOLInteract,Vantorel Movelo", "config", L"Vantorel Movelo"},
        {L"CCInnosetupOLInteract,.NET Framework 4.5.2", "chainer", L".NET Framework 4.5.2"},
        {L"CConfigOLInteract,a,b", "config", L"a,b"},  // a second comma belongs to the name
        {L"CConfigOLInteract,", "config", L""},
        {L",CConfigOLInteract", nullptr, L""},  // looked up whole
        {L"cconfigolinteract", nullptr, L""},   // letter case counts
        {L"CConfigOLInteract ", nullptr, L""},
        {L"", nullptr, L""},
        {L"CUnknownOLInteract,Name", nullptr, L""},
    };
    const std::wstring setup = L"/home/u/Downloads/MoveloSetup.exe";
    for (const auto& c : cases) {
        std::unique_ptr<IOLInteract> runner =
            COLInteractFactory::Instance()->Create(c.spec, L"/tmp/x/progress.txt", setup, m_progress.Fn());
        if (c.kind == nullptr) {
            EXPECT_FALSE(runner) << "'" << platform::WideToUtf8(c.spec) << "'";
            continue;
        }
        ASSERT_TRUE(runner) << "'" << platform::WideToUtf8(c.spec) << "'";
        // Only the config runner is told apart by type; every other kind expected here is the
        // chainer runner.
        const bool config = dynamic_cast<CConfigOLInteract*>(runner.get()) != nullptr;
        EXPECT_EQ(config, std::string(c.kind) == "config");
        EXPECT_EQ(runner->GetDisplayName(), c.displayName);
        EXPECT_EQ(runner->GetSetupPath(), setup);  // the factory's order differs from the creator's
        EXPECT_EQ(runner->GetProgressPath(), L"/tmp/x/progress.txt");
        // With an empty display name, the reported name falls back to the setup path.
        EXPECT_EQ(runner->GetReportedName(), c.displayName[0] ? std::wstring(c.displayName) : setup);
        EXPECT_EQ(runner->GetRunOutcome(), RUN_NOT_STARTED);
        EXPECT_EQ(runner->GetProgress(), 0.0);
    }
}

TEST_F(OLInteractFactory, ChainerRunnersGetTheFilesInUsePromptSetOnTheFactory) {
    auto factory = COLInteractFactory::Instance();
    // The prompt is set before Create, so each runner gets the prompt current when it was made.
    // The chainer's answer to the files-in-use message is returned unchanged.
    auto answerNo = [&](const std::shared_ptr<IFilesInUsePrompt>& prompt) {
        factory->SetFilesInUsePrompt(prompt);
        std::unique_ptr<IOLInteract> runner =
            factory->Create(L"CCInnosetupOLInteract", L"", L"/d/NDP452.exe", m_progress.Fn());
        auto* chainer = dynamic_cast<CCInnosetupOLInteract*>(runner.get());
        return chainer->Send(chainer::kMsgFilesInUse, nullptr, 0);
    };
    // Anything the runners print goes into the capture and is thrown away, keeping the test output
    // quiet.
    testing::internal::CaptureStdout();
    EXPECT_EQ(answerNo(std::make_shared<CFixedFilesInUseAnswer>(L'y')), chainer::kAnswerYes);
    EXPECT_EQ(answerNo(nullptr), chainer::kAnswerNo);  // nobody to ask: nothing is closed
    testing::internal::GetCapturedStdout();
}
