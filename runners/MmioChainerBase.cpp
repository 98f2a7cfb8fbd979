#include "runners/MmioChainerBase.h"

#include "runners/ChainerLayout.h"

MmioChainerBase::MmioChainerBase(std::unique_ptr<platform::CSharedSection> section,
                                 std::unique_ptr<platform::CNamedEvent> event,
                                 std::unique_ptr<platform::CNamedEvent> sendEvent,
                                 std::unique_ptr<platform::CNamedMutex> mutex)
    : m_hSection(std::move(section)),
      m_hEvent(std::move(event)),
      m_hSendEvent(std::move(sendEvent)),
      m_hMutex(std::move(mutex)) {
    if (m_hSection) {
        m_pView = m_hSection->View();
        m_nMappedSize = m_hSection->Size();
    }
}

MmioChainerBase::~MmioChainerBase() = default;

void MmioChainerBase::LockSection() const {
    if (m_hMutex) m_hMutex->Lock();  // Acquired or Abandoned: held either way
}

void MmioChainerBase::UnlockSection() const {
    if (m_hMutex) m_hMutex->Unlock();
}

bool MmioChainerBase::IsDone() const {
    if (!Covers(2)) return true;
    LockSection();
    const bool done = m_pView[chainer::kDownloadFinished] != 0 && m_pView[chainer::kInstallFinished] != 0;
    UnlockSection();
    return done;
}

uint8_t MmioChainerBase::GetProgress() const {
    if (!Covers(chainer::kInstallProgress + 1)) return 255;
    LockSection();
    const unsigned sum =
        unsigned{m_pView[chainer::kDownloadProgress]} + unsigned{m_pView[chainer::kInstallProgress]};
    UnlockSection();
    return static_cast<uint8_t>(sum / 2);
}

int32_t MmioChainerBase::GetResult() const {
    if (!Covers(chainer::kInternalError)) return 1;
    LockSection();
    const int32_t install = static_cast<int32_t>(chainer::ReadU32(m_pView + chainer::kInstallResult));
    const int32_t download = static_cast<int32_t>(chainer::ReadU32(m_pView + chainer::kDownloadResult));
    UnlockSection();
    return install != 0 ? install : download;
}

void MmioChainerBase::GetMessage(uint32_t& code, std::vector<uint8_t>& data, uint32_t& length) const {
    code = 0;
    data.clear();
    length = 0;
    if (!Covers(chainer::kMessageData)) return;
    LockSection();
    code = chainer::ReadU32(m_pView + chainer::kMessageCode);
    if (code != 0) {
        length = chainer::ReadU32(m_pView + chainer::kMessageDataLength);
        // The length comes from the other process: copy only what the section really holds.
        if (length <= m_nMappedSize - chainer::kMessageData)
            data.assign(m_pView + chainer::kMessageData, m_pView + chainer::kMessageData + length);
    }
    UnlockSection();
}

void MmioChainerBase::PutResponse(uint32_t response) {
    if (!Covers(chainer::kMessageDataLength)) return;
    LockSection();
    chainer::WriteU32(m_pView + chainer::kMessageCode, 0);
    chainer::WriteU32(m_pView + chainer::kMessageResponse, response);
    UnlockSection();
    if (m_hSendEvent) m_hSendEvent->Set();
}
