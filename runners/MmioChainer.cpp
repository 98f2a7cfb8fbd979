/*
 * Creates the chainer's shared objects under fresh names, writes the section's start values, and
 * runs the loop that follows a chained installer. The event name written into the section lets the
 * installer find the event and, by suffix, the send event and the mutex. Run reads progress and
 * messages through MmioChainerBase under its mutex and reports them through the observer. It stops
 * when the finished flags are set, the process ends or the section is lost.
 */
#include "runners/MmioChainer.h"

#include <vector>

#include "platform/NamedObjectScope.h"
#include "platform/Process.h"
#include "runners/ChainerLayout.h"

MmioChainer::MmioChainer()
    : MmioChainer(platform::FreshObjectName(L"MoveloSection"), platform::FreshObjectName(L"MoveloEvent")) {}

MmioChainer::MmioChainer(const std::wstring& sectionName, const std::wstring& eventName)
    : MmioChainerBase(platform::CSharedSection::Create(sectionName, chainer::kSectionSize),
                      platform::CNamedEvent::Create(eventName),
                      platform::CNamedEvent::Create(eventName + chainer::kSendSuffix),
                      platform::CNamedMutex::Create(eventName + chainer::kMutexSuffix)),
      m_strSectionName(sectionName) {
    WriteStartValues(eventName);
}

MmioChainer::~MmioChainer() = default;

void MmioChainer::WriteStartValues(const std::wstring& eventName) {
    if (!Covers(chainer::kMessageData)) return;
    // Everything before the message data, written at once.
    std::vector<uint8_t> fields(chainer::kMessageData, 0);
    chainer::WriteUtf16Field(fields.data() + chainer::kEventName, chainer::kNameUnits, eventName);
    chainer::WriteU32(fields.data() + chainer::kDownloadResult,
                      static_cast<uint32_t>(chainer::kResultPending));
    chainer::WriteU32(fields.data() + chainer::kInstallResult,
                      static_cast<uint32_t>(chainer::kResultPending));
    fields[chainer::kVersion] = 1;
    LockSection();
    WriteField(0, fields.data(), fields.size());
    UnlockSection();
}

void MmioChainer::Run(platform::CProcess& process, IProgressObserver& observer) {
    constexpr unsigned kWaitMs = 100;
    while (!IsDone()) {
        platform::WaitOutcome outcome = platform::WaitOutcome::TimedOut;
        if (m_hEvent)
            outcome = platform::WaitForProcessOrEvent(process, *m_hEvent, kWaitMs);
        else if (process.Wait(kWaitMs))
            outcome = platform::WaitOutcome::ProcessEnded;

        if (outcome == platform::WaitOutcome::ProcessEnded) {
            if (IsDone()) continue;  // the flags came with the end: reported below
            const int32_t hr = GetResult();
            // A process that ended without setting both flags and left a result pending has
            // failed.
            observer.Finished(hr == chainer::kResultPending ? chainer::kResultFail : hr);
            return;
        }
        if (outcome == platform::WaitOutcome::EventSignalled) {
            const uint8_t progress = GetProgress();
            if (IsSectionLost()) continue;  // the loop ends with kResultFail
            observer.OnProgress(progress);
            uint32_t code = 0;
            uint32_t length = 0;
            std::vector<uint8_t> data;
            GetMessage(code, data, length);
            // Send's answer is written back and the send event set; PutResponse also clears the
            // message code, so the same message is not handled twice.
            if (code != 0) PutResponse(observer.Send(code, data.empty() ? nullptr : data.data(), length));
        }
    }
    observer.Finished(GetResult());
}
