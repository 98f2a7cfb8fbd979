#include "platform/ProcessSetup.h"

#include <objbase.h>
#include <windows.h>

#include "platform/win32/ComApartment.h"

namespace platform {

namespace {

// The awareness calls of Windows 10, looked up at run time: the program starts on Windows 7,
// whose headers and DLLs lack them.
using DpiContext = HANDLE;
// DPI_AWARENESS values.
constexpr int kAwarenessUnaware = 0;
constexpr int kAwarenessSystem = 1;
constexpr int kAwarenessPerMonitor = 2;

using GetContextFn = DpiContext(WINAPI*)();
using AwarenessOfFn = int(WINAPI*)(DpiContext);

template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    // Through a plain function pointer: GetProcAddress's own type says nothing of the arguments.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

}  // namespace

bool EnterComApartment(std::string& reason) {
    const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (SUCCEEDED(hr)) return true;  // S_FALSE too: already entered, and still to be balanced
    reason = hr == RPC_E_CHANGED_MODE ? "the thread is in a multithreaded COM apartment already"
                                      : "CoInitializeEx failed with " + HresultText(hr);
    return false;
}

void LeaveComApartment() {
    ::CoUninitialize();
}

std::string DescribeDpiAwareness() {
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    auto getContext = Lookup<GetContextFn>(user32, "GetThreadDpiAwarenessContext");
    auto awarenessOf = Lookup<AwarenessOfFn>(user32, "GetAwarenessFromDpiAwarenessContext");
    if (getContext == nullptr || awarenessOf == nullptr) return "not told by this Windows (before 10)";
    switch (awarenessOf(getContext())) {
        case kAwarenessPerMonitor:
            return "per-monitor";
        case kAwarenessSystem:
            return "system";
        case kAwarenessUnaware:
            return "unaware";
        default:
            return "unknown";
    }
}

}  // namespace platform
