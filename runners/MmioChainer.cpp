#include "runners/MmioChainer.h"

#include <cstring>

#include "platform/Process.h"
#include "runners/ChainerLayout.h"

MmioChainer::MmioChainer(const std::wstring& sectionName, const std::wstring& eventName)
    : MmioChainerBase(platform::CSharedSection::Create(sectionName, chainer::kSectionSize),
                      platform::CNamedEvent::Create(eventName),
                      platform::CNamedEvent::Create(eventName + chainer::kSendSuffix),
                      platform::CNamedMutex::Create(eventName + chainer::kMutexSuffix)) {
    if (m_pView != nullptr) WriteStartValues(eventName);
}

MmioChainer::~MmioChainer() = default;

void MmioChainer::WriteStartValues(const std::wstring& eventName) {
    if (!Covers(chainer::kMessageData)) return;
    LockSection();
    chainer::WriteUtf16Field(m_pView + chainer::kEventName, chainer::kNameUnits, eventName);
    m_pView[chainer::kDownloadFinished] = 0;
    m_pView[chainer::kInstallFinished] = 0;
    m_pView[chainer::kDownloadAbort] = 0;
    m_pView[chainer::kInstallAbort] = 0;
    chainer::WriteU32(m_pView + chainer::kDownloadResult, static_cast<uint32_t>(chainer::kResultPending));
    chainer::WriteU32(m_pView + chainer::kInstallResult, static_cast<uint32_t>(chainer::kResultPending));
    chainer::WriteU32(m_pView + chainer::kInternalError, 0);
    m_pView[chainer::kDownloadProgress] = 0;
    m_pView[chainer::kInstallProgress] = 0;
    m_pView[chainer::kVersion] = 1;
    chainer::WriteU32(m_pView + chainer::kMessageCode, 0);
    chainer::WriteU32(m_pView + chainer::kMessageResponse, 0);
    chainer::WriteU32(m_pView + chainer::kMessageDataLength, 0);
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
            observer.Finished(hr == chainer::kResultPending ? chainer::kResultFail : hr);
            return;
        }
        if (outcome == platform::WaitOutcome::EventSignalled) {
            observer.OnProgress(GetProgress());
            uint32_t code = 0;
            uint32_t length = 0;
            std::vector<uint8_t> data;
            GetMessage(code, data, length);
            if (code != 0) PutResponse(observer.Send(code, data.empty() ? nullptr : data.data(), length));
        }
    }
    observer.Finished(GetResult());
}
