// The other process of the hardening tests: does one thing and ends.
//   peer cwd <file>            writes its current folder (UTF-8) into the file
//   peer errormode <file>      writes its error mode (a number) into the file
//   peer sleep                 sleeps for a minute
//   peer parent <file>         starts "peer sleep" as a setup is started, writes that child's
//                              process id into the file, then waits to be ended
//   peer load restricted|bare  a program beside planted DLLs: restricts the DLL search as the
//                              installer does, then binds each DLL the installer binds late (the
//                              delay-loaded ones, dbghelp through the crash report); "bare"
//                              instead loads crypt32.dll by bare name, which shows that the
//                              planting works at all. Exit code 0 when every call succeeded.
#include <windows.h>
// After windows.h, which they need.
#include <bcrypt.h>
#include <wincrypt.h>
#include <wintrust.h>
#define SECURITY_WIN32
#include <security.h>

#include <fstream>
#include <string>

#include "platform/CrashReport.h"
#include "platform/Process.h"
#include "platform/SystemLibrary.h"
#include "platform/TextConv.h"

namespace {

bool Write(const wchar_t* file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    return out.good();
}

std::wstring OwnPath() {
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, n);
}

// The folder of this program, where the test planted its DLLs.
std::wstring OwnFolder() {
    const std::wstring path = OwnPath();
    return path.substr(0, path.find_last_of(L'\\'));
}

int LoadLateBoundDlls(bool restricted) {
    if (!restricted) return ::LoadLibraryW(L"crypt32.dll") != nullptr ? 0 : 1;
    platform::RestrictDllSearchToSystem();
    int failures = 0;
    // crypt32 and wintrust, as the signature check binds them.
    HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    if (store == nullptr)
        ++failures;
    else
        ::CertCloseStore(store, 0);
    DWORD policy = 0;
    ::WintrustGetRegPolicyFlags(&policy);
    // secur32 and bcrypt, as the TLS of the downloads binds them.
    if (::InitSecurityInterfaceW() == nullptr) ++failures;
    unsigned char random[8];
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        ++failures;
    // dbghelp, as the crash report binds it.
    if (!platform::InstallCrashReportHandler(OwnFolder() + L"\\report\\crash.dmp")) ++failures;
    return failures;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring command = argv[1];
    if (command == L"cwd" && argc == 3) {
        wchar_t folder[MAX_PATH];
        const DWORD n = ::GetCurrentDirectoryW(MAX_PATH, folder);
        return Write(argv[2], platform::WideToUtf8(std::wstring(folder, n))) ? 0 : 1;
    }
    if (command == L"errormode" && argc == 3) return Write(argv[2], std::to_string(::GetErrorMode())) ? 0 : 1;
    if (command == L"sleep") {
        ::Sleep(60000);
        return 0;
    }
    if (command == L"parent" && argc == 3) {
        const std::wstring self = OwnPath();
        auto child = platform::CProcess::StartFile(self, {self, L"sleep"});
        if (!child || !Write(argv[2], std::to_string(child->Id()))) return 1;
        ::Sleep(INFINITE);
        return 0;
    }
    if (command == L"load" && argc == 3) return LoadLateBoundDlls(std::wstring(argv[2]) == L"restricted");
    return 2;
}
