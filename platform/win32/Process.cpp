#include "platform/Process.h"

#include <windows.h>

#include <vector>

#include "platform/CommandLine.h"
#include "platform/FinalPath.h"
#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "platform/SignedImage.h"
#include "platform/TextConv.h"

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

// The job every setup runs in, with all it starts: when the last handle closes (this process
// ending in any way, killed too) the system ends them. A setup that asks to break away may (what
// it starts to outlive the installation, on purpose). Null when the system offers none.
HANDLE SetupJob() {
    static const HANDLE s_job = [] {
        HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
        if (job == nullptr) return job;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags =
            JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
        if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            ::CloseHandle(job);
            return HANDLE{nullptr};
        }
        return job;
    }();
    return s_job;
}

enum class InJob { No, Yes };

// Starts the program with only the null device inherited, no console window, in `folder`, and
// with the system's default error mode (so that its crashes reach Windows Error Reporting whatever
// ours is). Its own windows are shown as it asks: a quiet setup's question or error box must be
// answerable. False when it did not start.
bool Launch(const std::wstring& path, const std::vector<std::wstring>& args, const std::wstring& folder,
            InJob inJob, PROCESS_INFORMATION& process) {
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
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = null.handle;
    startup.StartupInfo.hStdOutput = null.handle;
    startup.StartupInfo.hStdError = null.handle;
    startup.lpAttributeList = attributes;
    std::wstring line = JoinCommandLine(args);
    // Held until it is in the job, so that nothing it starts can be outside.
    const HANDLE job = inJob == InJob::Yes ? SetupJob() : nullptr;
    const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                        CREATE_DEFAULT_ERROR_MODE | (job != nullptr ? CREATE_SUSPENDED : 0);
    const BOOL started =
        listed && ::CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                   folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &process);
    ::DeleteProcThreadAttributeList(attributes);
    if (!started) return false;
    if (job != nullptr) {
        // Windows 7 cannot put a process of a job (ours, when someone runs us in one) into another.
        if (!::AssignProcessToJobObject(job, process.hProcess))
            LogEventF("setup", "%s runs outside the installer's job (error %lu)",
                      WideToUtf8(FileNameOfPath(path)).c_str(), ::GetLastError());
        ::ResumeThread(process.hThread);
    } else if (inJob == InJob::Yes) {
        LogEventF("setup", "no job for %s", WideToUtf8(FileNameOfPath(path)).c_str());
    }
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
    // renamed or deleted, in the copy's own folder: never in ours (usually Downloads), where
    // Windows would look for the DLLs the setup loads.
    if (image.m_hImage == 0 || image.m_strCopy.empty()) return nullptr;
    PROCESS_INFORMATION process{};
    if (!Launch(image.m_strCopy, args, FolderOfPath(image.m_strCopy), InJob::Yes, process)) return nullptr;
    return std::unique_ptr<CProcess>(new CProcess(process.dwProcessId, process.hProcess));
}

std::unique_ptr<CProcess> CProcess::StartFile(const std::wstring& path,
                                              const std::vector<std::wstring>& args) {
    PROCESS_INFORMATION process{};
    if (!Launch(path, args, FolderOfPath(path), InJob::Yes, process)) return nullptr;
    return std::unique_ptr<CProcess>(new CProcess(process.dwProcessId, process.hProcess));
}

bool CProcess::StartDetached(const std::wstring& path, const std::vector<std::wstring>& args,
                             const std::wstring& folder, const DesktopUser& user) {
    if (user.kind != DesktopUserKind::Self || !IsAbsolutePath(path)) return false;
    PROCESS_INFORMATION process{};
    // The product outlives us: no job.
    if (!Launch(path, args, folder, InJob::No, process)) return false;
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
