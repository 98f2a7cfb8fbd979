#include "platform/Process.h"

#include <windows.h>

#include <vector>

#include "platform/CommandLine.h"
#include "platform/Paths.h"
#include "platform/SignedImage.h"

namespace platform {
namespace {

// The one command line a Windows program splits back into `args` (the first is the program path
// as the child sees it).
std::wstring JoinCommandLine(const std::vector<std::wstring>& args) {
    std::wstring line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) line += L' ';
        // The program path is split without escapes: quotes around it suffice (it holds none).
        line += i == 0 ? L"\"" + args[0] + L"\"" : QuoteArgument(args[i]);
    }
    return line;
}

struct NullDevice {
    HANDLE handle = INVALID_HANDLE_VALUE;
    NullDevice() {
        // Inheritable: the child's standard handles point here and nowhere of ours.
        SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        handle = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &security, OPEN_EXISTING, 0, nullptr);
    }
    ~NullDevice() {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
};

// Starts the program with only the null device inherited, no window shown. False when it did not
// start.
bool Launch(const std::wstring& path, const std::vector<std::wstring>& args, const std::wstring& folder,
            PROCESS_INFORMATION& process) {
    if (path.empty() || args.empty()) return false;
    NullDevice null;
    if (null.handle == INVALID_HANDLE_VALUE) return false;

    // Exactly one handle is inherited, named in an attribute list; everything else of ours stays.
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return false;
    HANDLE inherited[] = {null.handle};
    const bool listed = ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                    inherited, sizeof inherited, nullptr, nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = null.handle;
    startup.StartupInfo.hStdOutput = null.handle;
    startup.StartupInfo.hStdError = null.handle;
    startup.lpAttributeList = attributes;
    std::wstring line = JoinCommandLine(args);
    const BOOL started =
        listed &&
        ::CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE,
                         EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                         nullptr, folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &process);
    ::DeleteProcThreadAttributeList(attributes);
    if (!started) return false;
    ::CloseHandle(process.hThread);
    process.hThread = nullptr;
    return true;
}

}  // namespace

CProcess::~CProcess() {
    if (m_hProcess != nullptr) ::CloseHandle(m_hProcess);
}

std::unique_ptr<CProcess> CProcess::Start(const CSignedImage& image, const std::vector<std::wstring>& args) {
    // The checked copy, started while the image's handle still keeps it from being written,
    // renamed or deleted.
    if (image.m_hImage == 0 || image.m_strCopy.empty()) return nullptr;
    PROCESS_INFORMATION process{};
    if (!Launch(image.m_strCopy, args, L"", process)) return nullptr;
    return std::unique_ptr<CProcess>(new CProcess(process.dwProcessId, process.hProcess));
}

std::unique_ptr<CProcess> CProcess::StartFile(const std::wstring& path,
                                              const std::vector<std::wstring>& args) {
    PROCESS_INFORMATION process{};
    if (!Launch(path, args, L"", process)) return nullptr;
    return std::unique_ptr<CProcess>(new CProcess(process.dwProcessId, process.hProcess));
}

bool CProcess::StartDetached(const std::wstring& path, const std::vector<std::wstring>& args,
                             const std::wstring& folder, const DesktopUser& user) {
    if (user.kind != DesktopUserKind::Self || !IsAbsolutePath(path)) return false;
    PROCESS_INFORMATION process{};
    if (!Launch(path, args, folder, process)) return false;
    ::CloseHandle(process.hProcess);
    return true;
}

bool CProcess::Wait(unsigned timeoutMs) {
    if (m_bEnded) return true;
    const DWORD wait = timeoutMs == kWaitInfinite ? INFINITE : timeoutMs;
    if (::WaitForSingleObject(m_hProcess, wait) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    m_nExitCode = ::GetExitCodeProcess(m_hProcess, &code) ? static_cast<int>(code) : -1;
    m_bEnded = true;
    return true;
}

bool CProcess::Terminate() {
    if (m_bEnded || Wait(0)) return false;
    // The handle holds the process object, so the id cannot have passed to another.
    return ::TerminateProcess(m_hProcess, 1) != FALSE;
}

std::wstring FindProgramOnPath(const std::wstring& name) {
    if (name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos) return L"";
    // Only PATH's folders: SearchPathW given a path list looks nowhere else (not in the current
    // folder or the program's own).
    const DWORD pathSize = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (pathSize == 0) return L"";
    std::wstring folders(pathSize, L'\0');
    folders.resize(::GetEnvironmentVariableW(L"PATH", folders.data(), pathSize));
    std::vector<wchar_t> found(32768);
    const DWORD n = ::SearchPathW(folders.c_str(), name.c_str(), L".exe", static_cast<DWORD>(found.size()),
                                  found.data(), nullptr);
    if (n == 0 || n >= found.size()) return L"";
    return std::wstring(found.data(), n);
}

}  // namespace platform
