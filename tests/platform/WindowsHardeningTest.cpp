// The elevated installer's boundary on Windows, with real processes and real files: DLLs planted
// beside the program stay unloaded once the search is restricted, setups run in their own folder,
// with the default error mode, in a job that ends them with us, and the private folder is made for
// administrators only.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/FilePath.h"
#include "platform/Paths.h"
#include "platform/PrivateFolder.h"
#include "platform/Process.h"
#include "platform/ShellFolders.h"
#include "platform/TextConv.h"
#include "platform/win32/DesktopShellStart.h"
#include "support/ScratchDir.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::ScratchDir;
namespace fs = std::filesystem;

namespace {

const wchar_t* const kPeer = MOVELO_HARDENING_PEER;
const wchar_t* const kPlantedDll = MOVELO_PLANTED_DLL;
// The DLLs the installer binds after start; each is planted under its own name.
const wchar_t* const kLateBound[] = {L"crypt32", L"wintrust", L"secur32", L"bcrypt", L"dbghelp"};

// Runs the program in its own folder. The exit code, or -1.
int RunPeer(const fs::path& program, const std::wstring& arguments) {
    std::wstring line = L"\"" + program.wstring() + L"\" " + arguments;
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION process{};
    const std::wstring folder = program.parent_path().wstring();
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          folder.c_str(), &startup, &process))
        return -1;
    ::WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    const bool known = ::GetExitCodeProcess(process.hProcess, &code) && code != STILL_ACTIVE;
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    return known ? static_cast<int>(code) : -1;
}

// Wine takes the system's own DLLs in place of any other by default; for the program of this
// name, this setting makes it prefer a DLL of that name found first (beside the program) as
// Windows does. Real Windows reads nothing of it.
class CPreferPlantedDlls {
public:
    explicit CPreferPlantedDlls(const std::wstring& program)
        : m_strProgramKey(L"Software\\Wine\\AppDefaults\\" + program),
          m_strKey(m_strProgramKey + L"\\DllOverrides") {
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, m_strKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr) != ERROR_SUCCESS)
            return;
        const wchar_t order[] = L"native,builtin";
        for (const wchar_t* name : kLateBound)
            ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(order), sizeof order);
        ::RegCloseKey(key);
    }
    ~CPreferPlantedDlls() { ::RegDeleteTreeW(HKEY_CURRENT_USER, m_strProgramKey.c_str()); }
    CPreferPlantedDlls(const CPreferPlantedDlls&) = delete;
    CPreferPlantedDlls& operator=(const CPreferPlantedDlls&) = delete;

private:
    std::wstring m_strProgramKey;
    std::wstring m_strKey;
};

// Whether this system keeps a folder's access list as set (Wine 8 keeps none: it answers with one
// made from the host's file modes).
bool KeepsAccessLists(const std::wstring& folder) {
    const std::wstring probe = folder + L"\\acl-probe";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)", SDDL_REVISION_1,
                                                                &descriptor, nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const bool made = ::CreateDirectoryW(probe.c_str(), &attributes) != FALSE;
    ::LocalFree(descriptor);
    if (!made) return false;
    PSECURITY_DESCRIPTOR read = nullptr;
    wchar_t* text = nullptr;
    bool kept = false;
    if (::GetNamedSecurityInfoW(probe.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                nullptr, nullptr, &read) == ERROR_SUCCESS &&
        ::ConvertSecurityDescriptorToStringSecurityDescriptorW(read, SDDL_REVISION_1,
                                                               DACL_SECURITY_INFORMATION, &text, nullptr)) {
        kept = std::wstring(text) == L"D:P(A;;FA;;;SY)";
        ::LocalFree(text);
    }
    if (read != nullptr) ::LocalFree(read);
    ::RemoveDirectoryW(probe.c_str());
    return kept;
}

std::wstring DaclText(const std::wstring& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    wchar_t* text = nullptr;
    std::wstring out;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
        ::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                               DACL_SECURITY_INFORMATION, &text, nullptr)) {
        out = text;
        ::LocalFree(text);
    }
    if (descriptor != nullptr) ::LocalFree(descriptor);
    return out;
}

// A copy of the peer in a folder of its own, beside the planted DLLs.
fs::path PlantBeside(const ScratchDir& dir) {
    const fs::path folder = dir / "Downloads";
    fs::create_directories(folder);
    fs::copy_file(kPeer, folder / "peer.exe");
    for (const wchar_t* name : kLateBound)
        fs::copy_file(kPlantedDll, folder / (std::wstring(name) + L".dll"));
    return folder / "peer.exe";
}

std::string ReadText(const fs::path& path) {
    for (int i = 0; i < 100 && !fs::exists(path); ++i) ::Sleep(100);
    return ReadFile(path);
}

}  // namespace

TEST(WindowsHardening, DllsPlantedBesideTheProgramStayUnloaded) {
    ScratchDir dir;
    const fs::path program = PlantBeside(dir);
    const fs::path folder = program.parent_path();
    CPreferPlantedDlls prefer(program.filename().wstring());
    // Without the restriction, a bare-name load takes the planted DLL: the plant works.
    RunPeer(program, L"load bare");
    ASSERT_TRUE(fs::exists(folder / "crypt32.dll.loaded")) << "the planted DLL was not preferred at all";
    fs::remove(folder / "crypt32.dll.loaded");

    // The way the installer binds them: every call succeeds, from the system's DLLs.
    EXPECT_EQ(RunPeer(program, L"load restricted"), 0);
    for (const wchar_t* name : kLateBound)
        EXPECT_FALSE(fs::exists(folder / (std::wstring(name) + L".dll.loaded"))) << WideToUtf8(name);
}

TEST(WindowsHardening, ASetupRunsInItsOwnFolderWithTheDefaultErrorMode) {
    ScratchDir dir;
    const fs::path folder = dir / "J\u00fcrgen \u65e5\u672c";
    fs::create_directories(folder);
    const fs::path program = folder / "peer.exe";
    fs::copy_file(kPeer, program);
    const fs::path cwd = dir / "cwd.txt", mode = dir / "mode.txt";

    // Ours is elsewhere, and our error mode keeps the system's error boxes away.
    const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    auto inFolder = CProcess::StartFile(program.wstring(), {program.wstring(), L"cwd", cwd.wstring()});
    auto withMode = CProcess::StartFile(program.wstring(), {program.wstring(), L"errormode", mode.wstring()});
    ::SetErrorMode(oldMode);
    ASSERT_NE(inFolder, nullptr);
    ASSERT_NE(withMode, nullptr);
    ASSERT_TRUE(inFolder->Wait(30000));
    ASSERT_TRUE(withMode->Wait(30000));
    EXPECT_TRUE(SameFileName(Utf8ToWide(ReadText(cwd)), folder.wstring()));
    EXPECT_EQ(ReadText(mode), "0") << "the child inherited our error mode";
}

TEST(WindowsHardening, WhatASetupStartsEndsWhenTheInstallerIsKilled) {
    ScratchDir dir;
    const fs::path pidFile = dir / "child.txt";
    // The stand-in installer is started outside any job of ours: it makes its own, as the
    // installer does, and puts its setup in it.
    std::wstring line = L"\"" + std::wstring(kPeer) + L"\" parent \"" + pidFile.wstring() + L"\"";
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION installer{};
    ASSERT_TRUE(::CreateProcessW(kPeer, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                 nullptr, &startup, &installer));
    ::CloseHandle(installer.hThread);
    const std::string id = ReadText(pidFile);
    ASSERT_FALSE(id.empty());
    HANDLE setup = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(id)));
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(::WaitForSingleObject(setup, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the setup runs";

    ASSERT_TRUE(::TerminateProcess(installer.hProcess, 9));
    EXPECT_EQ(::WaitForSingleObject(setup, 20000), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the setup outlived the killed installer";
    ::CloseHandle(setup);
    ::CloseHandle(installer.hProcess);
}

TEST(WindowsHardening, ThePrivateFolderIsForAdministratorsOnlyWhenElevated) {
    if (ProcessElevation() == Elevation::NotElevated) GTEST_SKIP() << "not elevated: the user's own folder";
    CWindowsShellFolders folders;
    std::wstring temp;
    ASSERT_TRUE(folders.TempFolder(temp));
    wchar_t windows[MAX_PATH];
    const UINT n = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
    EXPECT_TRUE(SameFileName(temp.substr(0, n + 5), std::wstring(windows, n) + L"\\Temp"))
        << WideToUtf8(temp) << ": not in the system's temporary folder";

    // The access list as the system's own parser reads it back.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        kAdminOnlyFolderSddlWithoutLabel, SDDL_REVISION_1, &descriptor, nullptr));
    wchar_t* text = nullptr;
    ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
    EXPECT_EQ(std::wstring(text), kAdminOnlyFolderSddlWithoutLabel);
    ::LocalFree(text);
    ::LocalFree(descriptor);

    if (!KeepsAccessLists(std::wstring(windows, n) + L"\\Temp"))
        GTEST_SKIP() << "this system keeps no access lists on folders (Wine 8): only the place is shown";
    EXPECT_EQ(DaclText(temp), kAdminOnlyFolderSddlWithoutLabel);
    // What is made inside inherits it (the checked copies of the setups live there).
    const std::wstring inner = temp + L"\\signed-test";
    ASSERT_TRUE(::CreateDirectoryW(inner.c_str(), nullptr));
    const std::wstring innerSddl = DaclText(inner);
    for (const wchar_t* sid : {L";;;SY)", L";;;BA)"})
        EXPECT_NE(innerSddl.find(sid), std::wstring::npos) << WideToUtf8(innerSddl);
    for (const wchar_t* sid : {L";;;BU)", L";;;AU)", L";;;WD)", L";;;S-1-5-21-"})
        EXPECT_EQ(innerSddl.find(sid), std::wstring::npos) << WideToUtf8(innerSddl);
}
