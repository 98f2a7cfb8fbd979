#pragma once
// MmioChainerBase: the chainer's shared section, its event, "_send" event and "_mutex" mutex,
// and the queries on the section. Every query checks that there is a view large enough for the
// fields it touches and holds the mutex while it reads or writes them (a mutex abandoned by a
// dead owner counts as taken). Not thread-safe as an object: one thread uses it at a time; the
// mutex guards the section against the other process.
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

    // Download and install both finished; true when there is no view (size below 2).
    bool IsDone() const;
    // (download progress + install progress) / 2; 255 when there is no view (size below 538).
    uint8_t GetProgress() const;
    // The install result when not 0, else the download result; 1 when there is no view
    // (size below 12).
    int32_t GetResult() const;
    // The pending message code (0: none, also when the size is below 1072). For a message, `data`
    // receives a copy of its data when the section holds all of it (else it is left empty), and
    // `length` the data length the section gives.
    void GetMessage(uint32_t& code, std::vector<uint8_t>& data, uint32_t& length) const;
    // Clears the message code, writes the response, releases the mutex and only then sets the
    // send event. Does nothing when the size is below 1068.
    void PutResponse(uint32_t response);

    uint8_t* View() const { return m_pView; }
    size_t MappedSize() const { return m_nMappedSize; }

protected:
    // Any of the objects may be missing; the queries then answer as the table above says.
    MmioChainerBase(std::unique_ptr<platform::CSharedSection> section,
                    std::unique_ptr<platform::CNamedEvent> event,
                    std::unique_ptr<platform::CNamedEvent> sendEvent,
                    std::unique_ptr<platform::CNamedMutex> mutex);

    bool Covers(size_t bytes) const { return m_pView != nullptr && m_nMappedSize >= bytes; }
    void LockSection() const;
    void UnlockSection() const;

    std::unique_ptr<platform::CSharedSection> m_hSection;
    std::unique_ptr<platform::CNamedEvent> m_hEvent;
    std::unique_ptr<platform::CNamedEvent> m_hSendEvent;
    std::unique_ptr<platform::CNamedMutex> m_hMutex;
    uint8_t* m_pView = nullptr;
    size_t m_nMappedSize = 0;
};
