#pragma once
// The chained side of the chainer protocol (runners/ChainerLayout.h), as the stand-in framework
// installers of the demo and the tests speak it: the section named after "/pipe" on the command
// line, its event, its "_mutex" mutex and, for a setup that asks questions, its "_send" event.
// Single-threaded: one session per program.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/NamedEvent.h"
#include "platform/NamedMutex.h"
#include "platform/SharedSection.h"

namespace demo {

// The argument after "/pipe"; empty when there is none.
std::string PipeSectionName(int argc, char** argv);

class CChainerSession {
public:
    enum class OpenStatus { Open, NoSection, NoEventOrMutex };

    // Opens the section (which must hold at least `fieldBytes`), the event and the mutex named in
    // it, and the "_send" event when `answers` is set. Null, with the reason in `status`, when one
    // of them is missing.
    static std::unique_ptr<CChainerSession> Open(const std::wstring& sectionName, size_t fieldBytes,
                                                 bool answers, OpenStatus& status);

    // Runs fn on a copy of the first `fieldBytes` of the section under the mutex and writes them
    // back; a section that no longer holds them is left alone. Tells nobody: see Signal.
    template <typename Fn>
    void Locked(Fn fn) {
        std::vector<uint8_t> fields(m_nFieldBytes);
        m_mutex->Lock();
        if (m_section->Read(0, fields.data(), fields.size())) {
            fn(fields.data());
            m_section->Write(0, fields.data(), fields.size());
        }
        m_mutex->Unlock();
    }
    // Tells the chainer that the section changed.
    void Signal() { m_event->Set(); }
    // Puts a message with its text, signals, and waits up to `waitMs` for the answer on the
    // "_send" event. False when none came in time or the session was opened without answers.
    bool Ask(uint32_t code, const std::wstring& data, unsigned waitMs, uint32_t& response);

private:
    CChainerSession() = default;

    size_t m_nFieldBytes = 0;
    std::unique_ptr<platform::CSharedSection> m_section;
    std::unique_ptr<platform::CNamedEvent> m_event;
    std::unique_ptr<platform::CNamedEvent> m_send;
    std::unique_ptr<platform::CNamedMutex> m_mutex;
};

}  // namespace demo
