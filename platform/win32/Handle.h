#pragma once
// A Windows handle closed when it goes out of scope. INVALID_HANDLE_VALUE, which some calls give
// for a failure, is kept as null. Include after <windows.h>.
namespace platform {

class CHandle {
public:
    explicit CHandle(HANDLE handle) : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~CHandle() {
        if (m_handle != nullptr) ::CloseHandle(m_handle);
    }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    bool Valid() const { return m_handle != nullptr; }
    HANDLE Get() const { return m_handle; }
    // Gives the handle up: the caller closes it.
    HANDLE Release() {
        HANDLE handle = m_handle;
        m_handle = nullptr;
        return handle;
    }

private:
    HANDLE m_handle;
};

}  // namespace platform
