/*
 * Tests the chainer protocol between this program and a framework installer over a shared section,
 * its events and its mutex, together with the runner that drives it. Low-level tests build an
 * MmioChainer or a CSizedChainer and play the installer's side by writing section fields directly
 * through the fixture's PutBytes, PutByte and PutU32 helpers. They then check the queries, the
 * message exchange and the size checks made against short or shrunk sections. Higher tests run a
 * staged peer installer through MmioChainer::Run or through CCInnosetupOLInteract. They observe
 * the results through recording observers, a scripted files-in-use prompt, the peer's args and
 * answer files, and the progress log.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <deque>
#include <thread>

#include "RunnerFixture.h"
#include "TestProcesses.h"
#include "platform/NamedObjectScope.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "runners/CInnosetupOLInteract.h"
#include "runners/ChainerLayout.h"
#include "runners/MmioChainer.h"
#include "runners/ProgressThrottle.h"

using namespace runnertest;
using testsupport::PeerKind;
using testsupport::ReadFile;
using testsupport::Signer;

namespace {

// The tests set or delete the Release value under this key to decide whether the framework counts
// as already installed.
constexpr wchar_t kNetKey[] = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";

// A chainer over a section of any size (or none), to see the queries' size checks.
class CSizedChainer : public MmioChainerBase {
public:
    // A size of 0 passes no section at all. Every instance uses the fixed "Sized" names, so each
    // loop pass in the size tests creates them again.
    explicit CSizedChainer(size_t size)
        : MmioChainerBase(size == 0 ? nullptr : platform::CSharedSection::Create(L"Sized", size), nullptr,
                          platform::CNamedEvent::Create(L"Sized_send"),
                          platform::CNamedMutex::Create(L"Sized_mutex")) {}
};

// Keeps every progress byte, finished result and message code the chainer loop hands over, in the
// order they arrive.
class CRecordingObserver : public IProgressObserver {
public:
    void OnProgress(uint8_t progress) override { vecProgress.push_back(progress); }
    void Finished(int32_t result) override { vecFinished.push_back(result); }
    // Always answers 0, so a peer served by this observer writes "response=0" to its answer file.
    uint32_t Send(uint32_t code, const uint8_t*, uint32_t) override {
        vecMessages.push_back(code);
        return 0;
    }
    std::vector<uint8_t> vecProgress;
    std::vector<int32_t> vecFinished;
    std::vector<uint32_t> vecMessages;
};

#ifndef _WIN32
// Shrinks named objects to nothing, as any process of the same user can, at the moment the
// installer asks about files in use: in the middle of the chain wait, with the installer waiting.
class CShrinkingObserver : public CRecordingObserver {
public:
    // The names are system object names, which are opened under /dev/shm, where Linux keeps POSIX
    // shared memory objects.
    explicit CShrinkingObserver(std::vector<std::string> systemNames) : m_vecNames(std::move(systemNames)) {}
    // Shrinks every listed object to zero bytes on each message, then records the message. The
    // loop is still inside its wait when this runs.
    uint32_t Send(uint32_t code, const uint8_t* data, uint32_t length) override {
        for (const std::string& name : m_vecNames) {
            const int fd = ::open(("/dev/shm" + name).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            // nShrunk counts only successful truncations; names that cannot be opened are skipped
            // silently.
            if (::ftruncate(fd, 0) == 0) ++nShrunk;
            ::close(fd);
        }
        return CRecordingObserver::Send(code, data, length);
    }
    int nShrunk = 0;

private:
    std::vector<std::string> m_vecNames;
};

#endif

// Returns its answers one character per question and records the setup name it was asked about
// each time.
class CScriptedPrompt : public IFilesInUsePrompt {
public:
    explicit CScriptedPrompt(std::wstring answers) : m_strAnswers(std::move(answers)) {}
    wchar_t AskFilesInUse(const std::wstring& setupName) override {
        m_vecAskedFor.push_back(setupName);
        // Once the script is used up, every further question gets 'N'.
        const wchar_t answer = m_strAnswers.empty() ? L'N' : m_strAnswers.front();
        if (!m_strAnswers.empty()) m_strAnswers.erase(0, 1);
        return answer;
    }
    size_t Asked() const { return m_vecAskedFor.size(); }
    const std::vector<std::wstring>& AskedFor() const { return m_vecAskedFor; }

private:
    std::wstring m_strAnswers;
    std::vector<std::wstring> m_vecAskedFor;
};

// Each test gets the fixture's scratch directory, progress log, answer and args files, and
// registry from RunnerFixture.
class Chainer : public RunnerFixture {
protected:
    fs::path SetupFile() const { return Downloads() / "NDP452-KB2901954-Web.exe"; }

    // A fresh runner for the staged setup file. Its progress goes to m_progress under the display
    // name that the tests compare against.
    std::unique_ptr<CCInnosetupOLInteract> Runner() {
        return std::make_unique<CCInnosetupOLInteract>(W(SetupFile()), ProgressPath(),
                                                       L".NET Framework 4.5.2", m_progress.Fn());
    }

    // Writes the peer installer to the setup file's path, signed by the given signer with the
    // fixture's keys.
    bool Stage(const std::string& mode = "normal", Signer signer = Signer::Trusted) {
        return testsupport::StagePeer(PeerKind::FrameworkInstaller, SetupFile(), PeerSettings(mode), &m_keys,
                                      signer);
    }

    // The framework peer, started straight (no signature check) on a chainer of the test's own.
    std::unique_ptr<platform::CProcess> StartPeer(const std::string& mode, const std::wstring& section,
                                                  std::map<std::string, std::string> extra = {}) {
        std::map<std::string, std::string> settings = PeerSettings(mode);
        // std::map::insert keeps existing keys, so an extra setting whose key PeerSettings(mode)
        // already holds does not replace it.
        settings.insert(extra.begin(), extra.end());
        const fs::path program = m_scratch.Dir() / "peer" / "netfx.exe";
        // Staged without keys and started directly, so the chainer protocol is tested apart from
        // the signature check. The section name is the last argument after "/pipe".
        if (!testsupport::StagePeer(PeerKind::FrameworkInstaller, program, settings, nullptr)) return nullptr;
        return platform::CProcess::StartFile(W(program), {W(program), L"/q", L"/pipe", section});
    }

    // The other side's writes and reads, through the chainer's own section.
    static void PutBytes(MmioChainerBase& chainer, size_t offset, const void* data, size_t length) {
        // Inside a void helper, a failed ASSERT ends only this helper; the calling test records
        // the failure and goes on.
        ASSERT_TRUE(chainer.Section()->Write(offset, data, length)) << offset;
    }
    static void PutByte(MmioChainerBase& chainer, size_t offset, uint8_t value) {
        PutBytes(chainer, offset, &value, 1);
    }
    static void PutU32(MmioChainerBase& chainer, size_t offset, uint32_t value) {
        uint8_t bytes[4];
        chainer::WriteU32(bytes, value);
        PutBytes(chainer, offset, bytes, 4);
    }
    static uint32_t GetU32(MmioChainerBase& chainer, size_t offset) {
        uint8_t bytes[4] = {};
        // A failed read leaves the zero-initialised bytes, so the result is then 0 besides the
        // recorded failure.
        EXPECT_TRUE(chainer.Section()->Read(offset, bytes, 4)) << offset;
        return chainer::ReadU32(bytes);
    }
};

}  // namespace

TEST_F(Chainer, SectionStartsWithTheProtocolsValues) {
    MmioChainer chainer(L"StartSection", L"StartEvent");
    auto section = platform::CSharedSection::Open(L"StartSection");
    ASSERT_TRUE(section);
    // The chainer creates its section with 65536 bytes; reading only its first kMessageData bytes
    // covers every fixed field.
    ASSERT_EQ(section->Size(), 65536u);
    std::vector<uint8_t> fields(chainer::kMessageData);
    ASSERT_TRUE(section->Read(0, fields.data(), fields.size()));
    const uint8_t* view = fields.data();
    EXPECT_EQ(chainer::ReadUtf16Field(view + chainer::kEventName, chainer::kNameUnits), L"StartEvent");
    // "StartEvent" is 10 UTF-16 units, so byte 20 is the first byte of the terminating unit.
    EXPECT_EQ(view[chainer::kEventName + 2 * 10], 0) << "NUL-terminated";
    EXPECT_EQ(view[chainer::kDownloadFinished], 0);
    EXPECT_EQ(view[chainer::kInstallFinished], 0);
    EXPECT_EQ(chainer::ReadU32(view + chainer::kDownloadResult), 0x8000000Au);
    EXPECT_EQ(chainer::ReadU32(view + chainer::kInstallResult), 0x8000000Au);
    EXPECT_EQ(view[chainer::kVersion], 1);
    EXPECT_EQ(chainer::ReadU32(view + chainer::kMessageCode), 0u);
    // The installer side finds the event, its "_send" event and the "_mutex" mutex by that name.
    EXPECT_TRUE(platform::CNamedEvent::Open(L"StartEvent"));
    EXPECT_TRUE(platform::CNamedEvent::Open(L"StartEvent_send"));
    EXPECT_TRUE(platform::CNamedMutex::Open(L"StartEvent_mutex"));
    EXPECT_FALSE(chainer.IsDone());
    EXPECT_EQ(chainer.GetResult(), chainer::kResultPending);
}

TEST_F(Chainer, QueriesReadTheFields) {
    MmioChainer chainer(L"QuerySection", L"QueryEvent");
    // Each row shows the fields the installer side writes and the answers the queries must derive
    // from them.
    const struct {
        uint8_t download, install, downloadDone, installDone;
        uint32_t downloadResult, installResult;
        uint8_t progress;
        bool done;
        int32_t result;
    } cases[] = {
        {200, 100, 0, 0, 0x8000000A, 0x8000000A, 150, false, chainer::kResultPending},
        {255, 255, 1, 0, 0, 0x8000000A, 255, false, chainer::kResultPending},
        {255, 255, 1, 1, 0, 0, 255, true, 0},
        {0, 1, 1, 1, 0x80070005, 0, 0, true, static_cast<int32_t>(0x80070005)},  // install 0: the download's
        {10, 20, 1, 1, 0x80070005, 0x80004005, 15, true, chainer::kResultFail},
    };
    for (const auto& c : cases) {
        PutByte(chainer, chainer::kDownloadProgress, c.download);
        PutByte(chainer, chainer::kInstallProgress, c.install);
        PutByte(chainer, chainer::kDownloadFinished, c.downloadDone);
        PutByte(chainer, chainer::kInstallFinished, c.installDone);
        PutU32(chainer, chainer::kDownloadResult, c.downloadResult);
        PutU32(chainer, chainer::kInstallResult, c.installResult);
        // Progress is the average of the two progress bytes: (200+100)/2 = 150 and (10+20)/2 = 15,
        // while (0+1)/2 gives 0. Done needs both finished bytes. When done, an install result of 0
        // yields the download's result, two different failures yield kResultFail, and two zeros
        // yield 0.
        EXPECT_EQ(chainer.GetProgress(), c.progress);
        EXPECT_EQ(chainer.IsDone(), c.done);
        EXPECT_EQ(chainer.GetResult(), c.result);
    }
}

TEST_F(Chainer, MessageIsCopiedWhenTheSectionHoldsItAndTheResponseSetsTheSendEvent) {
    MmioChainer chainer(L"MsgSection", L"MsgEvent");
    auto send = platform::CNamedEvent::Open(L"MsgEvent_send");
    ASSERT_TRUE(send);
    uint32_t code = 1, length = 1;
    std::vector<uint8_t> data{9};
    // With code 0 in the section, GetMessage reports code 0 and empties the data vector that came
    // in holding one byte.
    chainer.GetMessage(code, data, length);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(data.empty());

    PutU32(chainer, chainer::kMessageCode, chainer::kMsgFilesInUse);
    PutU32(chainer, chainer::kMessageDataLength, 4);
    PutBytes(chainer, chainer::kMessageData, "a\0b\0", 4);
    chainer.GetMessage(code, data, length);
    EXPECT_EQ(code, chainer::kMsgFilesInUse);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(data, (std::vector<uint8_t>{'a', 0, 'b', 0}));

    // A length beyond the section: the code and length come, the data does not.
    PutU32(chainer, chainer::kMessageDataLength, 65536);
    // The length 65536 runs past the section's end, so the code and the length are still reported
    // but the data stays empty.
    chainer.GetMessage(code, data, length);
    EXPECT_EQ(code, chainer::kMsgFilesInUse);
    EXPECT_EQ(length, 65536u);
    EXPECT_TRUE(data.empty());

    // The send event is set only by PutResponse, which clears the message code and stores the
    // answer in the response field.
    EXPECT_FALSE(send->Wait(0));
    chainer.PutResponse(chainer::kAnswerRetry);
    EXPECT_EQ(GetU32(chainer, chainer::kMessageCode), 0u);
    EXPECT_EQ(GetU32(chainer, chainer::kMessageResponse), chainer::kAnswerRetry);
    EXPECT_TRUE(send->Wait(0));
}

// Each size is a point where one more field fits inside the section. A query whose field lies
// beyond the end gets the same answer as with no section at all.
TEST_F(Chainer, EveryQueryChecksTheSectionSize) {
    const struct {
        size_t size;  // 0: no section at all
        bool done;
        uint8_t progress;
        int32_t result;
        bool message;
        bool response;
    } cases[] = {
        {0, true, 255, 1, false, false},      {1, true, 255, 1, false, false},
        {2, false, 255, 1, false, false},     {11, false, 255, 1, false, false},
        {12, false, 255, 0x11, false, false}, {537, false, 255, 0x11, false, false},
        {538, false, 30, 0x11, false, false}, {1067, false, 30, 0x11, false, false},
        {1068, false, 30, 0x11, false, true}, {1071, false, 30, 0x11, false, true},
        {1072, false, 30, 0x11, true, true},
    };
    for (const auto& c : cases) {
        CSizedChainer chainer(c.size);
        ASSERT_EQ(chainer.SectionSize(), c.size);
        // Fields are written only where they fit: 12 bytes hold the download result, 538 the
        // install progress byte, and 1064 the message code.
        if (c.size >= 12) PutU32(chainer, chainer::kDownloadResult, 0x11);
        if (c.size >= 538) PutByte(chainer, chainer::kInstallProgress, 60);
        if (c.size >= 1064) PutU32(chainer, chainer::kMessageCode, 7);
        EXPECT_EQ(chainer.IsDone(), c.done) << c.size;
        // At 538 bytes the install progress byte becomes readable, and progress becomes (0+60)/2 =
        // 30 instead of 255. Below 2 bytes, done is reported and the result is 1.
        EXPECT_EQ(chainer.GetProgress(), c.progress) << c.size;
        EXPECT_EQ(chainer.GetResult(), c.result) << c.size;
        uint32_t code = 0, length = 0;
        std::vector<uint8_t> data;
        chainer.GetMessage(code, data, length);
        EXPECT_EQ(code, c.message ? 7u : 0u) << c.size;
        auto send = platform::CNamedEvent::Open(L"Sized_send");
        chainer.PutResponse(6);
        // The answer is announced from 1068 bytes on, where the response field fits. The message
        // code is read back only from 1072 bytes, where the header ends.
        EXPECT_EQ(send->Wait(0), c.response) << c.size;
        if (c.size >= 1068) {
            EXPECT_EQ(GetU32(chainer, chainer::kMessageResponse), 6u);
        }
    }
}

// Linux: another process of the user shrinks the objects, or dies holding the mutex (a forked
// child). Windows cannot shrink a section under its holders; its abandoned mutex is tested in
// tests/platform/WindowsNamedObjectsTest.cpp with a second program.
#ifndef _WIN32
TEST_F(Chainer, AShrunkSectionIsLostForGoodAndEveryQueryThenAnswersFailure) {
    // Shrunk to these sizes, the queries below first reach a field that is gone at different
    // points; once one of them has, every answer is the failure.
    const size_t sizes[] = {0, 1, 537, 600, 1066, 1071, 4096};
    for (size_t size : sizes) {
        // The section starts full size with a message waiting, and is then truncated from outside
        // through its /dev/shm file.
        CSizedChainer chainer(chainer::kSectionSize);
        PutU32(chainer, chainer::kMessageCode, 7);
        const int fd = ::open(
            ("/dev/shm" + platform::SystemObjectName(platform::NamedObjectKind::Section, L"Sized")).c_str(),
            O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        ::close(fd);
        auto send = platform::CNamedEvent::Open(L"Sized_send");
        ASSERT_TRUE(send);

        chainer.IsDone();
        chainer.GetProgress();
        chainer.GetResult();
        uint32_t code = 0, length = 0;
        std::vector<uint8_t> data;
        chainer.GetMessage(code, data, length);
        chainer.PutResponse(6);
        // Only a shrink below the header's end loses the section. A section cut to 1071 bytes
        // still holds the message code, which GetMessage reports.
        const bool lost = size < chainer::kMessageData;
        EXPECT_EQ(chainer.IsSectionLost(), lost) << size;
        EXPECT_EQ(code, lost ? 0u : 7u) << size;
        EXPECT_EQ(send->Wait(0), !lost) << size << ": no answer is announced for a lost section";
        if (lost) {
            EXPECT_TRUE(chainer.IsDone()) << size;
            EXPECT_EQ(chainer.GetProgress(), 255) << size;
            EXPECT_EQ(chainer.GetResult(), chainer::kResultFail) << size;
            // Once lost, the section is not reopened or resized: the queries answer done, 255 and
            // kResultFail from then on.
            EXPECT_EQ(chainer.Section()->Size(), size) << size << ": the section is not grown again";
        }
    }
}

TEST_F(Chainer, QueriesGoOnWhenTheOtherSideDiedHoldingTheMutex) {
    MmioChainer chainer(L"DeadSection", L"DeadEvent");
    // The child takes the mutex and exits without releasing it. _exit skips the exit handlers and
    // destructors that the child shares by copy with the test process.
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto mutex = platform::CNamedMutex::Open(L"DeadEvent_mutex");
        ::_exit(mutex && mutex->Lock() == platform::CNamedMutex::LockResult::Acquired ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Exit status 0 proves the child really acquired the mutex before dying, so the queries below
    // meet an abandoned mutex.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The queries must neither block nor fail here: the fields still read as not done and as 0
    // progress.
    EXPECT_FALSE(chainer.IsDone());
    EXPECT_EQ(chainer.GetProgress(), 0);
}

#endif

TEST(ProgressThrottle, FirstCallOnlyStartsTheClockThenOneReportPer100Ms) {
    CProgressThrottle throttle(100);
    const struct {
        uint64_t now;
        bool passes;
    } calls[] = {{1000, false}, {1099, false}, {1100, true}, {1150, false},
                 {1199, false}, {1200, true},  {5000, true}};
    // The first call at 1000 only starts the clock. 1100 is 100 ms later and passes, restarting
    // the clock at 1100. So 1150 and 1199 fail, 1200 passes, and 5000 passes.
    for (const auto& call : calls) EXPECT_EQ(throttle.Pass(call.now), call.passes) << call.now;
    throttle.Reset();
    // After Reset, the next call only starts the clock again, just like the very first call.
    EXPECT_FALSE(throttle.Pass(6000));
    // The tick count wraps around like a 32-bit one would.
    CProgressThrottle wrapping(100);
    EXPECT_FALSE(wrapping.Pass(UINT64_MAX - 50));
    // Past the wrap, 60 − (UINT64_MAX − 50) is 111 modulo 2^64, and also modulo 2^32 for the
    // truncated values. That is at least 100, so the call passes.
    EXPECT_TRUE(wrapping.Pass(60));
}

TEST_F(Chainer, FirstProgressEventIsNotReportedAndLaterOnesAsPercent) {
    auto runner = Runner();
    runner->OnProgress(150);
    EXPECT_TRUE(m_progress.Entries().empty());
    EXPECT_EQ(runner->GetProgress(), 0.0);
    // Waiting 150 ms lets the throttle pass the second event.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    runner->OnProgress(150);
    const auto entries = m_progress.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, L".NET Framework 4.5.2");
    // A byte of 150 out of 255 gives 150 / 255 × 100 ≈ 58.82 percent.
    EXPECT_NEAR(entries[0].second, 58.82, 0.01);
    EXPECT_NEAR(runner->GetProgress(), 58.82, 0.01);
    // A failing result still drives the reported progress to 100.
    runner->Finished(chainer::kResultFail);
    EXPECT_EQ(m_progress.Values().back(), 100.0);
    EXPECT_EQ(runner->GetProgress(), 100.0);
}

TEST_F(Chainer, SendPrintsTheCodeAndAsksOnlyTheFilesInUseQuestion) {
    const struct {
        uint32_t code;
        const wchar_t* answers;
        uint32_t response;
        size_t asked;
    } cases[] = {
        {0x1070002, L"Y", 0, 0},
        {chainer::kMsgFilesInUse, L"y", chainer::kAnswerYes, 1},
        {chainer::kMsgFilesInUse, L"N", chainer::kAnswerNo, 1},
        {chainer::kMsgFilesInUse, L"x?r", chainer::kAnswerRetry, 3},  // other input asks again
    };
    for (const auto& c : cases) {
        auto runner = Runner();
        auto prompt = std::make_shared<CScriptedPrompt>(c.answers);
        runner->SetFilesInUsePrompt(prompt);
        testing::internal::CaptureStdout();
        // Only the files-in-use code reaches the prompt. "x?r" asks three times, because "x" and
        // "?" are no answer, and ends with the retry answer. A lower-case "y" counts as yes.
        EXPECT_EQ(runner->Send(c.code, nullptr, 0), c.response);
        // The printed line must match exactly, spelling included.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "recieved message: " + std::to_string(c.code) + "\n");
        EXPECT_EQ(prompt->Asked(), c.asked);
        if (c.asked > 0) {
            EXPECT_EQ(prompt->AskedFor().front(), L".NET Framework 4.5.2");
        }
    }
}

TEST_F(Chainer, ProtocolLoopFollowsTheInstallerToItsEnd) {
    const struct {
        const char* mode;
        std::map<std::string, std::string> extra;
        int32_t finished;
        std::vector<uint32_t> messages;
    } cases[] = {
        {"normal", {}, 0, {chainer::kMsgFilesInUse}},
        {"normal",
         {{"install_result", "0x80070005"}},
         static_cast<int32_t>(0x80070005),
         {chainer::kMsgFilesInUse}},
        {"other-message", {}, 0, {0x1070002}},
        {"early-exit", {}, chainer::kResultFail, {}},  // ended with the results still kResultPending
    };
    for (const auto& c : cases) {
        // Every case reuses the same names, and the chainer is created before the peer starts so
        // the peer finds the section.
        MmioChainer chainer(L"LoopSection", L"LoopEvent");
        // Removing the answer file keeps a stale one from an earlier case from passing the check
        // below.
        fs::remove(AnswerFile());
        auto process = StartPeer(c.mode, L"LoopSection", c.extra);
        ASSERT_TRUE(process) << c.mode;
        CRecordingObserver observer;
        // Run returns once the installer's side is done or has exited. Finished is called exactly
        // once with the derived result.
        chainer.Run(*process, observer);
        EXPECT_EQ(observer.vecFinished, std::vector<int32_t>{c.finished}) << c.mode;
        EXPECT_EQ(observer.vecMessages, c.messages) << c.mode;
        // An installer that waits for an answer has surely been heard by then.
        if (!c.messages.empty()) {
            ASSERT_FALSE(observer.vecProgress.empty()) << c.mode;
        }
        // The progress bytes passed on may repeat but never go back.
        EXPECT_TRUE(std::is_sorted(observer.vecProgress.begin(), observer.vecProgress.end()));
        if (!c.messages.empty()) {  // the peer got the answer, so the send event was set
            // The peer writes this line only after seeing the send event, so it shows that the
            // observer's answer of 0 reached the installer.
            EXPECT_EQ(ReadFile(AnswerFile()), "code=" + std::to_string(c.messages[0]) + " response=0\n")
                << c.mode;
        }
        EXPECT_TRUE(process->Wait(30000));
    }
}

#ifndef _WIN32
TEST_F(Chainer, ObjectsShrunkByAnotherProcessMidWaitEndTheWaitAsAFailureOrNotAtAll) {
    using platform::NamedObjectKind;
    const auto section = platform::SystemObjectName(NamedObjectKind::Section, L"ShrinkSection");
    const auto event = platform::SystemObjectName(NamedObjectKind::Event, L"ShrinkEvent");
    const auto send = platform::SystemObjectName(NamedObjectKind::Event, L"ShrinkEvent_send");
    const auto mutex = platform::SystemObjectName(NamedObjectKind::Mutex, L"ShrinkEvent_mutex");
    const struct {
        const char* label;
        std::vector<std::string> shrunk;
        int32_t finished;
    } cases[] = {
        // The section's fields are gone: nothing more can be learnt of the installer.
        {"section", {section}, chainer::kResultFail},
        {"everything", {section, event, send, mutex}, chainer::kResultFail},
        // The mutex and the events do not live in bytes that can be taken away: the chain goes on.
        {"mutex", {mutex}, 0},
        {"events", {event, send}, 0},
    };
    // The same peer mode asks the files-in-use question in every case, and the observer shrinks
    // the objects at that moment.
    for (const auto& c : cases) {
        MmioChainer chainer(L"ShrinkSection", L"ShrinkEvent");
        auto process = StartPeer("normal", L"ShrinkSection");
        ASSERT_TRUE(process) << c.label;
        CShrinkingObserver observer(c.shrunk);
        chainer.Run(*process, observer);
        EXPECT_EQ(observer.vecMessages, std::vector<uint32_t>{chainer::kMsgFilesInUse}) << c.label;
        EXPECT_EQ(observer.vecFinished, std::vector<int32_t>{c.finished}) << c.label;
        // When the section is gone, the loop ends with kResultFail and leaves the peer blocked
        // waiting for an answer, so the test ends it.
        if (c.finished == chainer::kResultFail) {
            EXPECT_GT(observer.nShrunk, 0) << c.label;
            // The loop left the installer running; it waits for an answer that never comes.
            process->Terminate();
        }
        EXPECT_TRUE(process->Wait(30000)) << c.label;
    }
}

#endif

TEST_F(Chainer, WithoutASectionTheLoopEndsAtOnce) {
    // A name no section can have on this platform.
#ifdef _WIN32
    MmioChainer chainer(L"no\\section", L"NoSectionEvent");
#else
    // '/' cannot occur in a shared memory name here, nor '\\' in a Windows section name, so
    // creating the section fails.
    MmioChainer chainer(L"no/section", L"NoSectionEvent");
#endif
    EXPECT_EQ(chainer.Section(), nullptr);
    EXPECT_TRUE(chainer.IsDone());
    auto sleeper = StartSleeperAs(m_scratch.Dir() / "sleeper.exe");
    ASSERT_TRUE(sleeper);
    CRecordingObserver observer;
    // With no section the loop finishes at once with result 1 and leaves the still-running sleeper
    // for the test to end.
    chainer.Run(*sleeper, observer);
    EXPECT_EQ(observer.vecFinished, std::vector<int32_t>{1});
    EXPECT_FALSE(sleeper->Wait(0)) << "the loop does not wait for the installer";
    sleeper->Terminate();
}

TEST_F(Chainer, RunChainsTheSignedInstallerAndAsksTheUserAboutFilesInUse) {
    ASSERT_TRUE(Stage());
    auto runner = Runner();
    // The script answers five questions: "x" and " " are no answer, "r" asks for a retry so the
    // installer sends a second message, then " " is again no answer and "Y" says yes.
    auto prompt = std::make_shared<CScriptedPrompt>(L"x r Y");
    runner->SetFilesInUsePrompt(prompt);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(runner->Run());
    const std::string printed = testing::internal::GetCapturedStdout();
    runner->Wait();
    EXPECT_EQ(runner->GetRunOutcome(), RUN_COMPLETED);
    EXPECT_EQ(printed, "recieved message: 17235969\nrecieved message: 17235969\n");
    // "x" and " " are no answers; "r" asks the installer to look again, which asks again; "Y".
    EXPECT_EQ(prompt->Asked(), 5u);
    const std::string expectedAnswers = "code=17235969 response=4\ncode=17235969 response=6\n";
    EXPECT_EQ(ReadFile(AnswerFile()), expectedAnswers);
    // The section's name is made for this run (see below).
    const std::string args = ReadFile(ArgsFile());
    // The args file holds one argument per line: the setup path, the fixed switches, then the
    // section name with its fixed prefix.
    const std::string fixed = U8(SetupFile()) + "\n/q\n/verysilent\n/norestart\n/pipe\nMoveloSection-";
    EXPECT_EQ(args.substr(0, fixed.size()), fixed);
    // The prefix is followed by a 36-character part that changes with each run, plus the final
    // newline.
    EXPECT_EQ(args.size(), fixed.size() + 36 + 1) << args;
    ASSERT_FALSE(m_progress.Entries().empty());
    EXPECT_EQ(m_progress.Values().back(), 100.0);
    EXPECT_EQ(runner->GetProgress(), 100.0);
}

// A program that created the names a chain once had, before the installer started, stands in
// nobody's way: each run names its section and event afresh, passes the section's name on the
// installer's command line and the event's in the section, and no two runs share them.
TEST_F(Chainer, NamesTakenFirstByAnotherProgramDoNotStopTheFrameworkStep) {
    // Creating these names beforehand shows that neither run depends on fixed object names.
    auto section = platform::CSharedSection::Create(L"TheSectionName", chainer::kSectionSize);
    auto event = platform::CNamedEvent::Create(L"TheEventName");
    auto send = platform::CNamedEvent::Create(L"TheEventName_send");
    auto mutex = platform::CNamedMutex::Create(L"TheEventName_mutex");
    ASSERT_TRUE(section && event && send && mutex);
    std::vector<std::string> sections;
    for (int run = 0; run < 2; ++run) {
        fs::remove(ArgsFile());
        ASSERT_TRUE(Stage());
        auto runner = Runner();
        runner->SetFilesInUsePrompt(std::make_shared<CScriptedPrompt>(L"Y"));
        testing::internal::CaptureStdout();
        EXPECT_TRUE(runner->Run());
        testing::internal::GetCapturedStdout();
        runner->Wait();
        EXPECT_EQ(runner->GetRunOutcome(), RUN_COMPLETED);
        EXPECT_EQ(runner->GetProgress(), 100.0);
        EXPECT_EQ(ReadFile(AnswerFile()), "code=17235969 response=6\n") << "the chain was followed";
        fs::remove(AnswerFile());
        const std::string args = ReadFile(ArgsFile());
        const size_t pipe = args.find("/pipe\n");
        ASSERT_NE(pipe, std::string::npos) << args;
        // The six characters of "/pipe\n" are skipped, leaving the section name with its newline.
        sections.push_back(args.substr(pipe + 6));
        // rfind with position 0 matches only at the start, so this checks the prefix.
        EXPECT_EQ(sections.back().rfind("MoveloSection-", 0), 0u) << sections.back();
        EXPECT_EQ(U8(runner->SectionName()) + "\n", sections.back());
    }
    // Two runs in the same test must pick different section names.
    EXPECT_NE(sections[0], sections[1]);
}

TEST_F(Chainer, NothingRunsWhenTheFrameworkIsThereOrNotWanted) {
    const struct {
        const char* label;
        uint32_t release;  // 0: none recorded
        const char* config;
        bool runs;
    } cases[] = {
        {"release 379893", 379893, "", false},
        {"release 461808", 461808, "", false},
        {"install_netframe=1", 0, "install_netframe=1\r\n", false},
        {"release 379892", 379892, "install_netframe=0\r\n", true},
    };
    // Each case starts from a clean runner state and registry key, then adds only its own Release
    // value and config.
    for (const auto& c : cases) {
        ResetState();
        m_scratch.Registry().DeleteTree(platform::RegHive::LocalMachine, kNetKey, 0);
        if (c.release != 0)
            m_scratch.Registry().SetValue(platform::RegHive::LocalMachine, kNetKey, L"Release", 0,
                                          platform::RegValue{platform::RegType::Dword, L"", c.release}, true);
        ReadConfig(c.config);
        fs::remove(ArgsFile());
        ASSERT_TRUE(Stage());
        auto runner = Runner();
        runner->SetFilesInUsePrompt(std::make_shared<CScriptedPrompt>(L"n"));
        testing::internal::CaptureStdout();
        // Releases 379893 and 461808 are skipped. So is install_netframe=1 with no release
        // recorded. Release 379892 with install_netframe=0 runs.
        EXPECT_EQ(runner->Run(), c.runs) << c.label;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(runner->GetRunOutcome(), c.runs ? RUN_COMPLETED : RUN_SKIPPED) << c.label;
        EXPECT_FALSE(runner->RefusedSignature());
        // The args file exists only when the installer was started, so it separates a skip from a
        // run.
        EXPECT_EQ(fs::exists(ArgsFile()), c.runs) << c.label;
    }
}

TEST_F(Chainer, InstallerWhoseSignatureFailsIsRefused) {
    const Signer signers[] = {Signer::Stranger, Signer::Expired, Signer::NotForCodeSigning};
    // Each refused signer must stop the run before the installer starts: no args file is written
    // and no progress is logged.
    for (Signer signer : signers) {
        fs::remove(ArgsFile());
        ASSERT_TRUE(Stage("normal", signer));
        auto runner = Runner();
        EXPECT_FALSE(runner->Run());
        EXPECT_TRUE(runner->RefusedSignature());
        EXPECT_FALSE(fs::exists(ArgsFile()));
        EXPECT_TRUE(m_progress.Entries().empty());
    }
}
