#pragma once
// MmioChainerBase: the chainer's shared section, its event, "_send" event and "_mutex" mutex,
// and the queries on the section. Every query checks that the section was large enough at the
// start for the fields it touches and holds the mutex while it reads or writes them (a mutex
// abandoned by a dead owner counts as taken). Not thread-safe as an object: one thread uses it at
// a time; the mutex guards the section against the other process.
//
// Another process of the same user can shrink the section while the chain runs. A field that the
// section held at the start and no longer holds marks the section lost, for good: the installer
// can no longer be followed, so the queries then answer "done", with kResultFail.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/NamedEvent.h"
#include "platform/NamedMutex.h"
#include "platform/SharedSection.h"

class MmioChainerBase {
public:
    virtual ~MmioChainerBase();
    MmioChainerBase(const MmioChainerBase&) = delete;
    MmioChainerBase& operator=(const MmioChainerBase&) = delete;

    // Download and install both finished; true when there is no section (size below 2) or it was
    // lost.
    bool IsDone() const;
    // (download progress + install progress) / 2; 255 when there is no section (size below 538)
    // or it was lost.
    uint8_t GetProgress() const;
    // The install result when not 0, else the download result; 1 when there is no section (size
    // below 12); kResultFail when it was lost.
    int32_t GetResult() const;
    // The pending message code (0: none, also when the size is below 1072 or the section was
    // lost). For a message, `data` receives a copy of its data when the section holds all of it
    // (else it is left empty), and `length` the data length the section gives.
    void GetMessage(uint32_t& code, std::vector<uint8_t>& data, uint32_t& length) const;
    // Clears the message code, writes the response, releases the mutex and only then sets the
    // send event. Does nothing when the size is below 1068 or the section is lost.
    void PutResponse(uint32_t response);

    // True once the section stopped holding fields it held at the start.
    bool IsSectionLost() const { return m_bLost; }
    // The section (null when it could not be made), and its size at the start.
    platform::CSharedSection* Section() const { return m_hSection.get(); }
    size_t SectionSize() const { return m_nSectionSize; }

protected:
    // Any of the objects may be missing; the queries then answer as the table above says.
    MmioChainerBase(std::unique_ptr<platform::CSharedSection> section,
                    std::unique_ptr<platform::CNamedEvent> event,
                    std::unique_ptr<platform::CNamedEvent> sendEvent,
                    std::unique_ptr<platform::CNamedMutex> mutex);

    bool Covers(size_t bytes) const { return m_hSection != nullptr && !m_bLost && m_nSectionSize >= bytes; }
    // Reads or writes the bytes of a field the section covers; a failure marks it lost.
    bool ReadField(size_t offset, void* out, size_t length) const;
    bool WriteField(size_t offset, const void* data, size_t length);
    void LockSection() const;
    void UnlockSection() const;

    std::unique_ptr<platform::CSharedSection> m_hSection;
    std::unique_ptr<platform::CNamedEvent> m_hEvent;
    std::unique_ptr<platform::CNamedEvent> m_hSendEvent;
    std::unique_ptr<platform::CNamedMutex> m_hMutex;
    size_t m_nSectionSize = 0;
    mutable bool m_bLost = false;
};
