#pragma once
// COM for the calling thread, for as long as the object lives: the process normally enters its
// apartment at start-up, but a call from a thread that never did (a test, a worker) must still
// work, and leave the thread as it found it. Also the text of a COM result for the log.
// Include after <windows.h>.
#include <objbase.h>

#include <cstdio>
#include <string>

namespace platform {

// "0x80070005": how a COM result is written in the log.
inline std::string HresultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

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
