#include "platform/SystemLibrary.h"

#include <windows.h>
// After windows.h, which it needs.
#include <delayimp.h>

#include <string>

namespace platform {
namespace {

// The delay-load helper of the toolchain loads by bare name (LoadLibraryA). This hook loads every
// delay-loaded DLL from the system folder before the helper can, whether or not
// RestrictDllSearchToSystem ran yet (a static constructor may call first).
FARPROC WINAPI LoadFromSystemFolder(unsigned reason, DelayLoadInfo* info) {
    if (reason != dliNotePreLoadLibrary || info == nullptr || info->szDll == nullptr) return nullptr;
    HMODULE module = ::LoadLibraryExA(info->szDll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr && ::GetLastError() == ERROR_INVALID_PARAMETER) {
        // A Windows 7 without KB2533623 knows no search flags: the full path, then.
        char folder[MAX_PATH];
        const UINT n = ::GetSystemDirectoryA(folder, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            const std::string path = std::string(folder, n) + "\\" + info->szDll;
            module = ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        }
    }
    // On null the helper would try LoadLibraryA by bare name, which before the search is
    // restricted looks beside the exe: fail the call here instead, as the helper itself would.
    if (module == nullptr) {
        ULONG_PTR argument = reinterpret_cast<ULONG_PTR>(info);
        ::RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), 0, 1, &argument);
    }
    return reinterpret_cast<FARPROC>(module);
}

}  // namespace

bool RestrictDllSearchToSystem() {
    // Looked up: a Windows 7 without KB2533623 lacks it, and its absence must not stop the start.
    using SetDefaultFn = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto setDefault = reinterpret_cast<SetDefaultFn>(
        reinterpret_cast<void (*)()>(::GetProcAddress(kernel, "SetDefaultDllDirectories")));
    const bool restricted = setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
    // An empty text takes the current folder out of the search order of LoadLibrary.
    const bool noCurrent = ::SetDllDirectoryW(L"") != FALSE;
    return restricted && noCurrent;
}

}  // namespace platform

// The toolchain's delay-load helper reads this hook (declared with C linkage in delayimp.h);
// defined here, it is in place from the start.
PfnDliHook __pfnDliNotifyHook2 = platform::LoadFromSystemFolder;
