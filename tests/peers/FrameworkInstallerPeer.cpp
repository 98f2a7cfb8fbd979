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
#include "platform/Utf8Main.h"
#include "platform/FilePath.h"
#include "platform/NamedEvent.h"
#include "platform/NamedMutex.h"
#include "platform/NamedObjectScope.h"
#include "platform/SharedSection.h"
#include "platform/TextConv.h"
#include "runners/ChainerLayout.h"

namespace {

constexpr unsigned kAnswerWaitMs = 120000;
constexpr uint32_t kOtherMessage = 0x1070002;
// The fields and room for the message data.
constexpr size_t kFieldBytes = chainer::kMessageData + 1024;

class CChainee {
public:
    CChainee(std::unique_ptr<platform::CSharedSection> section, std::unique_ptr<platform::CNamedEvent> event,
             std::unique_ptr<platform::CNamedEvent> send, std::unique_ptr<platform::CNamedMutex> mutex)
        : m_section(std::move(section)),
          m_event(std::move(event)),
          m_send(std::move(send)),
          m_mutex(std::move(mutex)) {}

    // Runs fn on a copy of the section's fields under the mutex and writes them back; a section
    // that no longer holds them is left alone.
    template <typename Fn>
    void Locked(Fn fn) {
        std::vector<uint8_t> fields(kFieldBytes);
        m_mutex->Lock();
        if (m_section->Read(0, fields.data(), fields.size())) {
            fn(fields.data());
            m_section->Write(0, fields.data(), fields.size());
        }
        m_mutex->Unlock();
    }
    void Signal() { m_event->Set(); }

    // Puts a message and waits for its answer; false when none came in time.
    bool Ask(uint32_t code, const std::wstring& data, uint32_t& response) {
        Locked([&](uint8_t* view) {
            chainer::WriteUtf16Field(view + chainer::kMessageData, data.size() + 1, data);
            chainer::WriteU32(view + chainer::kMessageDataLength,
                              static_cast<uint32_t>((data.size() + 1) * 2));
            chainer::WriteU32(view + chainer::kMessageCode, code);
        });
        Signal();
        if (!m_send->Wait(kAnswerWaitMs)) return false;
        Locked([&](uint8_t* view) { response = chainer::ReadU32(view + chainer::kMessageResponse); });
        return true;
    }

private:
    std::unique_ptr<platform::CSharedSection> m_section;
    std::unique_ptr<platform::CNamedEvent> m_event;
    std::unique_ptr<platform::CNamedEvent> m_send;
    std::unique_ptr<platform::CNamedMutex> m_mutex;
};

std::string SectionName(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "/pipe") return argv[i + 1];
    }
    return "";
}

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

void Progress(CChainee& chainee, size_t field, std::chrono::milliseconds step) {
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
    const std::string sectionName = SectionName(argc, argv);
    if (sectionName.empty()) return 2;
    platform::SetNamedObjectScope(platform::Utf8ToWideLenient(config.Get("object_scope")));

    auto section = platform::CSharedSection::Open(platform::Utf8ToWideLenient(sectionName));
    std::vector<uint8_t> name(chainer::kNameUnits * 2);
    if (!section || !section->Read(chainer::kEventName, name.data(), name.size()) ||
        section->Size() < kFieldBytes)
        return 3;
    const std::wstring eventName = chainer::ReadUtf16Field(name.data(), chainer::kNameUnits);
    auto event = platform::CNamedEvent::Open(eventName);
    auto send = platform::CNamedEvent::Open(eventName + chainer::kSendSuffix);
    auto mutex = platform::CNamedMutex::Open(eventName + chainer::kMutexSuffix);
    if (!event || !send || !mutex) return 4;
    CChainee chainee(std::move(section), std::move(event), std::move(send), std::move(mutex));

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
        const bool answered = chainee.Ask(question, L"MoveloApp.exe", response);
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
