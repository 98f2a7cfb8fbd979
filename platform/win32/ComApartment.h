#pragma once
// COM for the calling thread, for as long as the object lives: the process normally enters its
// apartment at start-up, but a call from a thread that never did (a test, a worker) must still
// work, and leave the thread as it found it. Include after <windows.h>.
#include <objbase.h>

namespace platform {

class CComApartment {
public:
    CComApartment() : m_hr(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~CComApartment() {
        // S_FALSE (already initialised) counts too: each success is balanced by one uninitialise.
        if (SUCCEEDED(m_hr)) ::CoUninitialize();
    }
    CComApartment(const CComApartment&) = delete;
    CComApartment& operator=(const CComApartment&) = delete;

    // False when the thread is in a multithreaded apartment already (RPC_E_CHANGED_MODE): COM
    // works there too, but the shell's dialogs want a single-threaded one.
    bool SingleThreaded() const { return m_hr != RPC_E_CHANGED_MODE; }
    HRESULT Result() const { return m_hr; }

private:
    HRESULT m_hr;
};

}  // namespace platform
