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

// Runs the program with the environment variable set for it alone (Wine reads its DLL overrides
// from the environment of the process as it starts). The exit code, or -1.
int RunWithEnvironment(const fs::path& program, const std::wstring& arguments, const wchar_t* name,
                       const std::wstring& value) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    std::wstring old(size, L'\0');
    if (size > 0) old.resize(::GetEnvironmentVariableW(name, old.data(), size));
    ::SetEnvironmentVariableW(name, value.c_str());
    std::wstring line = L"\"" + program.wstring() + L"\" " + arguments;
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION process{};
    const std::wstring folder = program.parent_path().wstring();
    const BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                                          CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &process);
    ::SetEnvironmentVariableW(name, size > 0 ? old.c_str() : nullptr);
    if (!started) return -1;
    ::WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    const bool known = ::GetExitCodeProcess(process.hProcess, &code) && code != STILL_ACTIVE;
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    return known ? static_cast<int>(code) : -1;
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

std::wstring Overrides() {
    std::wstring overrides;
    for (const wchar_t* name : kLateBound)
        overrides += std::wstring(overrides.empty() ? L"" : L";") + name + L"=n,b";
    return overrides;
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
    // Without the restriction, a bare-name load takes the planted DLL: the plant works.
    RunWithEnvironment(program, L"load bare", L"WINEDLLOVERRIDES", Overrides());
    ASSERT_TRUE(fs::exists(folder / "crypt32.dll.loaded")) << "the planted DLL was not preferred at all";
    fs::remove(folder / "crypt32.dll.loaded");

    // The way the installer binds them: every call succeeds, from the system's DLLs.
    EXPECT_EQ(RunWithEnvironment(program, L"load restricted", L"WINEDLLOVERRIDES", Overrides()), 0);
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

    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetNamedSecurityInfoW(temp.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, nullptr, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    wchar_t* text = nullptr;
    ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
    const std::wstring sddl = text;
    ::LocalFree(text);
    ::LocalFree(descriptor);
    EXPECT_EQ(sddl, kAdminOnlyFolderSddlWithoutLabel) << WideToUtf8(sddl);

    // What is made inside inherits it (the checked copies of the setups live there).
    const std::wstring inner = temp + L"\\signed-test";
    ASSERT_TRUE(::CreateDirectoryW(inner.c_str(), nullptr));
    descriptor = nullptr;
    ASSERT_EQ(::GetNamedSecurityInfoW(inner.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, nullptr, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
    const std::wstring innerSddl = text;
    ::LocalFree(text);
    ::LocalFree(descriptor);
    for (const wchar_t* sid : {L";;;SY)", L";;;BA)"})
        EXPECT_NE(innerSddl.find(sid), std::wstring::npos) << WideToUtf8(innerSddl);
    EXPECT_EQ(innerSddl.find(L";;;BU)"), std::wstring::npos) << WideToUtf8(innerSddl);
    EXPECT_EQ(innerSddl.find(L";;;AU)"), std::wstring::npos) << WideToUtf8(innerSddl);
}
