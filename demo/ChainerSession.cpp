/*
 * Opens the chained side of a chainer session and exchanges one question and answer. Open acquires
 * the section, the event, the mutex and optionally the "_send" event in turn, and reports through
 * status which one was missing. Ask writes its message into the shared fields under the mutex,
 * signals the event, and waits on "_send". It then reads the response under the mutex again.
 */
#include "demo/ChainerSession.h"

#include "runners/ChainerLayout.h"

namespace demo {

std::string PipeSectionName(int argc, char** argv) {
    // Only pairs are checked, so a "/pipe" given as the last argument, with nothing after it,
    // counts as absent.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "/pipe") return argv[i + 1];
    }
    return "";
}

std::unique_ptr<CChainerSession> CChainerSession::Open(const std::wstring& sectionName, size_t fieldBytes,
                                                       bool answers, OpenStatus& status) {
    std::unique_ptr<CChainerSession> session(new CChainerSession());
    session->m_nFieldBytes = fieldBytes;
    session->m_section = platform::CSharedSection::Open(sectionName);
    // The buffer holds kNameUnits UTF-16 units at two bytes each.
    std::vector<uint8_t> name(chainer::kNameUnits * 2);
    if (!session->m_section || session->m_section->Size() < fieldBytes ||
        !session->m_section->Read(chainer::kEventName, name.data(), name.size())) {
        status = OpenStatus::NoSection;
        return nullptr;
    }
    const std::wstring eventName = chainer::ReadUtf16Field(name.data(), chainer::kNameUnits);
    session->m_event = platform::CNamedEvent::Open(eventName);
    session->m_mutex = platform::CNamedMutex::Open(eventName + chainer::kMutexSuffix);
    if (answers) session->m_send = platform::CNamedEvent::Open(eventName + chainer::kSendSuffix);
    if (!session->m_event || !session->m_mutex || (answers && !session->m_send)) {
        status = OpenStatus::NoEventOrMutex;
        return nullptr;
    }
    status = OpenStatus::Open;
    return session;
}

bool CChainerSession::Ask(uint32_t code, const std::wstring& data, unsigned waitMs, uint32_t& response) {
    if (!m_send) return false;
    Locked([&](uint8_t* view) {
        // The field gets data.size() + 1 units, and the length field counts them in bytes: "abc"
        // gives 4 units and a length of 8.
        chainer::WriteUtf16Field(view + chainer::kMessageData, data.size() + 1, data);
        chainer::WriteU32(view + chainer::kMessageDataLength, static_cast<uint32_t>((data.size() + 1) * 2));
        chainer::WriteU32(view + chainer::kMessageCode, code);
    });
    Signal();
    // On a timeout, response is left unchanged.
    if (!m_send->Wait(waitMs)) return false;
    Locked([&](uint8_t* view) { response = chainer::ReadU32(view + chainer::kMessageResponse); });
    return true;
}

}  // namespace demo
