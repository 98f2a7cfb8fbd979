#include "platform/ProcessSetup.h"

#include <objbase.h>
#include <windows.h>

namespace platform {

namespace {

// The awareness contexts and calls of Windows 10 and 8.1, looked up at run time: the program
// starts on Windows 7, whose headers and DLLs lack them.
using DpiContext = HANDLE;
const DpiContext kPerMonitorV2 = reinterpret_cast<DpiContext>(static_cast<INT_PTR>(-4));
const DpiContext kPerMonitor = reinterpret_cast<DpiContext>(static_cast<INT_PTR>(-3));
constexpr int kAwarenessPerMonitor = 2;  // DPI_AWARENESS_PER_MONITOR_AWARE, PROCESS_PER_MONITOR_DPI_AWARE

using SetContextFn = BOOL(WINAPI*)(DpiContext);
using GetContextFn = DpiContext(WINAPI*)();
using AwarenessOfFn = int(WINAPI*)(DpiContext);
using SetAwarenessFn = HRESULT(WINAPI*)(int);

template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    // Through a plain function pointer: GetProcAddress's own type says nothing of the arguments.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

std::string Hex(HRESULT hr) {
    char text[16];
    wsprintfA(text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

}  // namespace

bool EnterComApartment(std::string& reason) {
    const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (SUCCEEDED(hr)) return true;  // S_FALSE too: already entered, and still to be balanced
    reason = hr == RPC_E_CHANGED_MODE ? "the thread is in a multithreaded COM apartment already"
                                      : "CoInitializeEx failed with " + Hex(hr);
    return false;
}

void LeaveComApartment() {
    ::CoUninitialize();
}

std::string MakeProcessDpiAware() {
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    auto getContext = Lookup<GetContextFn>(user32, "GetThreadDpiAwarenessContext");
    auto awarenessOf = Lookup<AwarenessOfFn>(user32, "GetAwarenessFromDpiAwarenessContext");
    if (getContext != nullptr && awarenessOf != nullptr && awarenessOf(getContext()) == kAwarenessPerMonitor)
        return "per-monitor (already set)";
    if (auto setContext = Lookup<SetContextFn>(user32, "SetProcessDpiAwarenessContext")) {
        if (setContext(kPerMonitorV2)) return "per-monitor v2";
        if (setContext(kPerMonitor)) return "per-monitor";
    }
    // Windows 8.1: the library stays loaded, as the call's effect lasts for the process.
    if (auto setAwareness = Lookup<SetAwarenessFn>(::LoadLibraryW(L"shcore.dll"), "SetProcessDpiAwareness")) {
        const HRESULT hr = setAwareness(kAwarenessPerMonitor);
        if (SUCCEEDED(hr)) return "per-monitor (Windows 8.1 call)";
        if (hr == E_ACCESSDENIED) return "left as set before (" + Hex(hr) + ")";
    }
    if (::SetProcessDPIAware()) return "system (Windows 7 call)";
    return "unaware: no call succeeded";
}

}  // namespace platform
