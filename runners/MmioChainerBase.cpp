/*
 * Reads and writes the chainer's fields in the shared section, each access under the named mutex
 * when there is one. Every access goes through ReadField or WriteField, which set m_bLost on the
 * first failed access. From then on all accesses fail, IsDone reports done and GetResult gives
 * kResultFail, which is how a shrunken section ends the loop. m_nSectionSize, taken once at
 * construction, bounds the message length read from the other process.
 */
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
    if (m_hSection) m_nSectionSize = m_hSection->Size();
}

MmioChainerBase::~MmioChainerBase() = default;

bool MmioChainerBase::ReadField(size_t offset, void* out, size_t length) const {
    if (m_bLost) return false;
    if (!m_hSection->Read(offset, out, length)) m_bLost = true;
    return !m_bLost;
}

bool MmioChainerBase::WriteField(size_t offset, const void* data, size_t length) {
    if (m_bLost) return false;
    if (!m_hSection->Write(offset, data, length)) m_bLost = true;
    return !m_bLost;
}

void MmioChainerBase::LockSection() const {
    if (m_hMutex) m_hMutex->Lock();  // Acquired or Abandoned: held either way
}

void MmioChainerBase::UnlockSection() const {
    if (m_hMutex) m_hMutex->Unlock();
}

bool MmioChainerBase::IsDone() const {
    if (!Covers(2)) return true;
    uint8_t flags[2] = {};
    LockSection();
    const bool read = ReadField(chainer::kDownloadFinished, flags, sizeof flags);
    UnlockSection();
    // A failed read counts as done, so the protocol loop cannot spin on a lost section.
    return !read || (flags[chainer::kDownloadFinished] != 0 && flags[chainer::kInstallFinished] != 0);
}

uint8_t MmioChainerBase::GetProgress() const {
    if (!Covers(chainer::kInstallProgress + 1)) return 255;
    uint8_t progress[2] = {};
    LockSection();
    const bool read = ReadField(chainer::kDownloadProgress, progress, sizeof progress);
    UnlockSection();
    if (!read) return 255;
    // The two progress bytes are averaged: download 200 and install 100 give 150, which OnProgress
    // turns into about 58.8 percent.
    return static_cast<uint8_t>((unsigned{progress[0]} + unsigned{progress[1]}) / 2);
}

int32_t MmioChainerBase::GetResult() const {
    if (m_bLost) return chainer::kResultFail;
    if (!Covers(chainer::kInternalError)) return 1;
    uint8_t results[8] = {};
    LockSection();
    const bool read = ReadField(chainer::kDownloadResult, results, sizeof results);
    UnlockSection();
    if (!read) return chainer::kResultFail;
    const int32_t download = static_cast<int32_t>(chainer::ReadU32(results));
    const int32_t install = static_cast<int32_t>(chainer::ReadU32(results + 4));
    // A nonzero install result wins: download 0 with install still pending gives pending, and
    // install 0 gives the download result.
    return install != 0 ? install : download;
}

void MmioChainerBase::GetMessage(uint32_t& code, std::vector<uint8_t>& data, uint32_t& length) const {
    code = 0;
    data.clear();
    length = 0;
    if (!Covers(chainer::kMessageData)) return;
    // Code, response and data length lie side by side.
    uint8_t header[chainer::kMessageData - chainer::kMessageCode] = {};
    // The lock is held from the header to the data, so code, length and data come from one
    // message.
    LockSection();
    if (ReadField(chainer::kMessageCode, header, sizeof header) && chainer::ReadU32(header) != 0) {
        const uint32_t given =
            chainer::ReadU32(header + (chainer::kMessageDataLength - chainer::kMessageCode));
        // The length comes from the other process: copy only what the section really holds.
        if (given <= m_nSectionSize - chainer::kMessageData) {
            data.resize(given);
            if (!ReadField(chainer::kMessageData, data.data(), given)) data.clear();
        }
        // A read that failed part-way leaves the code at 0, so no answer is written for a
        // half-read message; a length beyond the section still reports the code, with empty data.
        if (!m_bLost) {
            code = chainer::ReadU32(header);
            length = given;
        }
    }
    UnlockSection();
}

void MmioChainerBase::PutResponse(uint32_t response) {
    if (!Covers(chainer::kMessageDataLength)) return;
    uint8_t fields[chainer::kMessageDataLength - chainer::kMessageCode] = {};
    // Code 0 marks the message handled and goes with the response in one 8-byte write, before the
    // send event wakes the installer.
    chainer::WriteU32(fields, 0);
    chainer::WriteU32(fields + (chainer::kMessageResponse - chainer::kMessageCode), response);
    LockSection();
    const bool written = WriteField(chainer::kMessageCode, fields, sizeof fields);
    UnlockSection();
    if (written && m_hSendEvent) m_hSendEvent->Set();
}
