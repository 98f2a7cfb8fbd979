// The crash report on Windows: a minidump, which the debuggers read (a text backtrace would need
// the symbols that the shipped exe does not carry).
#include "platform/CrashReport.h"

#include <windows.h>
// After windows.h, which it needs.
#include <dbghelp.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/FinalPath.h"
#include "platform/Services.h"

namespace platform {
namespace {

// Prepared beforehand: the filter runs in a process that is already failing.
wchar_t g_reportPath[4096];
wchar_t g_reportFolder[4096];  // the folder's final path, checked when the handler was installed
wchar_t g_openedPath[4096 + 64];
using MiniDumpWriteDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                          PMINIDUMP_EXCEPTION_INFORMATION, PMINIDUMP_USER_STREAM_INFORMATION,
                                          PMINIDUMP_CALLBACK_INFORMATION);
MiniDumpWriteDumpFn g_writeDump = nullptr;
constexpr UINT kAbortExitCode = 3;  // what the C runtime's abort ends with

// True when the open report lies in the folder checked at installation: the state folder can be
// written by the user's unelevated programs, and a junction put there later must not steer the
// dump elsewhere. No allocation: the process is failing.
bool LiesInReportFolder(HANDLE file) {
    const DWORD n =
        ::GetFinalPathNameByHandleW(file, g_openedPath, static_cast<DWORD>(std::size(g_openedPath)),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= std::size(g_openedPath)) return false;
    const wchar_t* path = g_openedPath;
    DWORD length = n;
    if (std::wcsncmp(path, L"\\\\?\\", 4) == 0 && std::wcsncmp(path, L"\\\\?\\UNC\\", 8) != 0) {
        path += 4;
        length -= 4;
    }
    DWORD slash = length;
    while (slash > 0 && path[slash - 1] != L'\\') --slash;
    if (slash == 0) return false;
    const int folderLength = static_cast<int>(std::wcslen(g_reportFolder));
    return ::CompareStringOrdinal(path, static_cast<int>(slash - 1), g_reportFolder, folderLength, TRUE) ==
           CSTR_EQUAL;
}

void WriteDump(EXCEPTION_POINTERS* exception) {
    // Never through a link at the name, never emptied before the check; a file made in the wrong
    // place is deleted again.
    const HANDLE file = ::CreateFileW(g_reportPath, GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const bool made = ::GetLastError() != ERROR_ALREADY_EXISTS;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !LiesInReportFolder(file)) {
        if (made) {
            FILE_DISPOSITION_INFO disposition{};
            disposition.DeleteFile = TRUE;
            ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
        }
        ::CloseHandle(file);
        return;
    }
    ::SetEndOfFile(file);
    MINIDUMP_EXCEPTION_INFORMATION exceptionInfo{};
    exceptionInfo.ThreadId = ::GetCurrentThreadId();
    exceptionInfo.ExceptionPointers = exception;
    exceptionInfo.ClientPointers = FALSE;
    const auto kind =
        static_cast<MINIDUMP_TYPE>(MiniDumpWithThreadInfo | MiniDumpWithIndirectlyReferencedMemory);
    g_writeDump(::GetCurrentProcess(), ::GetCurrentProcessId(), file, kind,
                exception != nullptr ? &exceptionInfo : nullptr, nullptr, nullptr);
    ::CloseHandle(file);
}

// The process then ends with the exception's code as its exit code, as it would with no filter,
// but without the system's error report box.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
    WriteDump(exception);
    return EXCEPTION_EXECUTE_HANDLER;
}

// abort() raises SIGABRT in the C runtime and never reaches the exception filter.
void OnAbort(int) {
    WriteDump(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), kAbortExitCode);
}

}  // namespace

std::wstring DefaultCrashReportPath() {
    std::wstring state;
    if (!ShellFolders()->StateFolder(state)) return L"";
    return state + L"\\Quaybreak.dmp";
}

bool InstallCrashReportHandler(const std::wstring& reportPath) {
    if (reportPath.empty() || reportPath.size() >= std::size(g_reportPath)) return false;
    const std::wstring folder = FolderOfPath(reportPath);
    if (!MakeCheckedFolder(folder)) return false;
    const std::wstring checked = CheckedFolderPath(folder);
    if (checked.empty() || checked.size() >= std::size(g_reportFolder)) return false;
    std::memcpy(g_reportPath, reportPath.c_str(), (reportPath.size() + 1) * sizeof(wchar_t));
    std::memcpy(g_reportFolder, checked.c_str(), (checked.size() + 1) * sizeof(wchar_t));

    // dbghelp is bound now, from the system folder (it is no KnownDLL: by bare name Windows would
    // look beside the exe first), not from inside a failing process.
    HMODULE dbghelp = ::LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    wchar_t system[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
    if (dbghelp == nullptr && n > 0 && n < MAX_PATH)  // a Windows 7 that knows no search flags
        dbghelp = ::LoadLibraryExW((std::wstring(system, n) + L"\\dbghelp.dll").c_str(), nullptr, 0);
    if (dbghelp == nullptr) return false;
    g_writeDump = reinterpret_cast<MiniDumpWriteDumpFn>(
        reinterpret_cast<void (*)()>(::GetProcAddress(dbghelp, "MiniDumpWriteDump")));
    if (g_writeDump == nullptr) return false;
    // No box asking for a missing disk. Windows Error Reporting stays on (no SEM_NOGPFAULTERRORBOX):
    // the filter below already keeps our own crashes from it, and the error mode is inherited by
    // what we start through the shell, whose crashes belong to Windows Error Reporting.
    ::SetErrorMode(SEM_FAILCRITICALERRORS);
    ::SetUnhandledExceptionFilter(OnUnhandledException);
    return std::signal(SIGABRT, OnAbort) != SIG_ERR;
}

}  // namespace platform
