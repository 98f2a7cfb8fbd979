// The crash report on Windows: a minidump, which the debuggers read (a text backtrace would need
// the symbols that the shipped exe does not carry).
#include "platform/CrashReport.h"

#include <windows.h>
// After windows.h, which it needs.
#include <dbghelp.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/FilePath.h"
#include "platform/Services.h"

namespace platform {
namespace {

// Prepared beforehand: the filter runs in a process that is already failing.
wchar_t g_reportPath[4096];
constexpr UINT kAbortExitCode = 3;  // what the C runtime's abort ends with

void WriteDump(EXCEPTION_POINTERS* exception) {
    const HANDLE file =
        ::CreateFileW(g_reportPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    MINIDUMP_EXCEPTION_INFORMATION info{};
    info.ThreadId = ::GetCurrentThreadId();
    info.ExceptionPointers = exception;
    info.ClientPointers = FALSE;
    const auto kind =
        static_cast<MINIDUMP_TYPE>(MiniDumpWithThreadInfo | MiniDumpWithIndirectlyReferencedMemory);
    ::MiniDumpWriteDump(::GetCurrentProcess(), ::GetCurrentProcessId(), file, kind,
                        exception != nullptr ? &info : nullptr, nullptr, nullptr);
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
    std::error_code ec;
    std::filesystem::create_directories(ToPath(reportPath).parent_path(), ec);
    std::memcpy(g_reportPath, reportPath.c_str(), (reportPath.size() + 1) * sizeof(wchar_t));

    // dbghelp is loaded now, not from inside a failing process.
    if (::LoadLibraryW(L"dbghelp.dll") == nullptr) return false;
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    ::SetUnhandledExceptionFilter(OnUnhandledException);
    return std::signal(SIGABRT, OnAbort) != SIG_ERR;
}

}  // namespace platform
