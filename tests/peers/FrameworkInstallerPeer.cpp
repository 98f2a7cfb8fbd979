// A stand-in for the .NET Framework installer. It takes "/q /verysilent /norestart /pipe <section>",
// opens that chainer section (in the named-object scope of its config), reads the event name from
// it, and speaks the chainer protocol: download progress, then install progress, each step written
// under the "_mutex" mutex and announced through the event; the files-in-use question 0x1070001,
// after which it waits on the "_send" event for the answer (asking again after a "retry" answer,
// at most three times); then the results and both finished flags.
// Modes (see PeerConfig.h): early-exit (ends after the download progress, writing no flags or
// results), other-message (asks 0x1070002 instead of the files-in-use question).
// Exit codes: 0 done, 1 early exit, 2 no /pipe, 3 no section, 4 no event or mutex. A section
// that shrinks under it is left alone: the peer goes on and ends as it would.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "PeerConfig.h"
#include "demo/ChainerSession.h"
#include "platform/FilePath.h"
#include "platform/NamedObjectScope.h"
#include "platform/TextConv.h"
#include "platform/Utf8Main.h"
#include "runners/ChainerLayout.h"

namespace {

using demo::CChainerSession;

constexpr unsigned kAnswerWaitMs = 120000;
constexpr uint32_t kOtherMessage = 0x1070002;
// The fields and room for the message data.
constexpr size_t kFieldBytes = chainer::kMessageData + 1024;

void RecordArguments(const std::string& file, int argc, char** argv) {
    if (file.empty()) return;
    std::ofstream out(platform::Utf8ToPath(file), std::ios::trunc | std::ios::binary);
    for (int i = 0; i < argc; ++i) out << argv[i] << "\n";
}

void RecordAnswer(const std::string& file, uint32_t code, bool answered, uint32_t response) {
    if (file.empty()) return;
    std::ofstream out(platform::Utf8ToPath(file), std::ios::app | std::ios::binary);
    out << "code=" << code << " "
        << (answered ? "response=" + std::to_string(response) : std::string("timeout")) << "\n";
}

void Progress(CChainerSession& chainee, size_t field, std::chrono::milliseconds step) {
    for (int value = 51; value <= 255; value += 51) {
        chainee.Locked([&](uint8_t* view) { view[field] = static_cast<uint8_t>(value); });
        chainee.Signal();
        std::this_thread::sleep_for(step);
    }
}

}  // namespace

int Utf8Main(int argc, char** argv) {
    const peers::CPeerConfig config(argv[0]);
    RecordArguments(config.Get("args_file"), argc, argv);
    const std::string sectionName = demo::PipeSectionName(argc, argv);
    if (sectionName.empty()) return 2;
    platform::SetNamedObjectScope(platform::Utf8ToWideLenient(config.Get("object_scope")));

    CChainerSession::OpenStatus status;
    const auto session =
        CChainerSession::Open(platform::Utf8ToWideLenient(sectionName), kFieldBytes, true, status);
    if (!session) return status == CChainerSession::OpenStatus::NoSection ? 3 : 4;
    CChainerSession& chainee = *session;

    const std::string mode = config.Get("mode", "normal");
    const auto step = std::chrono::milliseconds(config.GetNumber("step_ms", 20));
    const std::string answerFile = config.Get("answer_file");

    Progress(chainee, chainer::kDownloadProgress, step);
    if (mode == "early-exit") return 1;
    chainee.Locked([](uint8_t* view) {
        chainer::WriteU32(view + chainer::kDownloadResult, 0);
        view[chainer::kDownloadFinished] = 1;
    });
    const uint32_t question = mode == "other-message" ? kOtherMessage : chainer::kMsgFilesInUse;
    for (int asked = 0; asked < 3; ++asked) {
        uint32_t response = 0;
        const bool answered = chainee.Ask(question, L"MoveloApp.exe", kAnswerWaitMs, response);
        RecordAnswer(answerFile, question, answered, response);
        if (!answered || response != chainer::kAnswerRetry) break;
    }
    Progress(chainee, chainer::kInstallProgress, step);
    const uint32_t installResult = static_cast<uint32_t>(config.GetNumber("install_result", 0));
    chainee.Locked([&](uint8_t* view) {
        chainer::WriteU32(view + chainer::kInstallResult, installResult);
        view[chainer::kInstallFinished] = 1;
    });
    chainee.Signal();
    return 0;
}
