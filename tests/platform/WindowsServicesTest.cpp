// The Windows implementations of the platform services, against the registry, the known folders
// and the system of the Windows they run on (Wine in CI).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/DesktopUser.h"
#include "platform/FilePath.h"
#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellFolders.h"
#include "platform/SystemInfo.h"
#include "platform/WindowsRegistry.h"

using namespace platform;

namespace {

// Each helper fills the field its type uses and leaves the other empty or zero.
RegValue Text(const std::wstring& s) {
    return RegValue{RegType::String, s, 0};
}
RegValue Number(uint32_t n) {
    return RegValue{RegType::Dword, L"", n};
}

// A key of this test's own, removed before and after. Each test has its own: CTest runs them side
// by side in one registry.
class RegistryKey {
public:
    // Removing in the constructor clears what an earlier, aborted run left; the destructor removes
    // it again, so every test starts and ends without the key.
    RegistryKey(RegHive hive, std::wstring path) : m_hive(hive), m_path(std::move(path)) { Remove(); }
    ~RegistryKey() { Remove(); }
    const std::wstring& Path() const { return m_path; }

private:
    // Both views are cleared because a write with no view flag lands in the 32-bit one while a
    // flagged write may land in the other. Errors are ignored: the key is usually absent.
    void Remove() {
        CWindowsRegistry registry;
        registry.DeleteTree(m_hive, m_path, kKeyWow64_32Key);
        registry.DeleteTree(m_hive, m_path, kKeyWow64_64Key);
    }
    RegHive m_hive;
    std::wstring m_path;
};

}  // namespace

TEST(WindowsRegistry, WritesReadsAndDeletesTextsAndNumbers) {
    const RegistryKey top(RegHive::CurrentUser, L"Software\\MoveloTestValues");
    const std::wstring path = top.Path() + L"\\Sub";
    CWindowsRegistry registry;
    RegValue value;
    EXPECT_EQ(registry.OpenKey(RegHive::CurrentUser, path, 0), kErrorFileNotFound);
    // With the last argument false no key is made, so a missing key fails as FileNotFound.
    EXPECT_EQ(registry.SetValue(RegHive::CurrentUser, path, L"Path", 0, Text(L"x"), false),
              kErrorFileNotFound)
        << "no key is made unless asked";

    // The text holds a character outside the Basic Multilingual Plane (a surrogate pair) as well
    // as non-ASCII letters, so the round trip covers every width.
    const std::wstring text = L"C:\\J\u00fcrgen \u65e5\u672c \U0001F600";
    // With true the key is made, and so is its missing parent, the top key.
    ASSERT_EQ(registry.SetValue(RegHive::CurrentUser, path, L"Path", 0, Text(text), true), kErrorSuccess);
    ASSERT_EQ(registry.SetValue(RegHive::CurrentUser, path, L"Release", 0, Number(379893), false),
              kErrorSuccess);
    // RegType::Other is only a read form: writing it is refused with InvalidData.
    EXPECT_EQ(registry.SetValue(RegHive::CurrentUser, path, L"Bin", 0, RegValue{RegType::Other, L"hex:01", 0},
                                false),
              kErrorInvalidData);

    // Value names are matched without regard to case: "PATH" finds "Path".
    ASSERT_EQ(registry.QueryValue(RegHive::CurrentUser, path, L"PATH", 0, value), kErrorSuccess);
    EXPECT_EQ(value.type, RegType::String);
    EXPECT_EQ(value.text, text);
    ASSERT_EQ(registry.QueryValue(RegHive::CurrentUser, path, L"Release", 0, value), kErrorSuccess);
    EXPECT_EQ(value.type, RegType::Dword);
    EXPECT_EQ(value.number, 379893u);
    EXPECT_EQ(registry.QueryValue(RegHive::CurrentUser, path, L"Missing", 0, value), kErrorFileNotFound);

    ASSERT_EQ(registry.DeleteValue(RegHive::CurrentUser, path, L"Path", 0), kErrorSuccess);
    EXPECT_EQ(registry.QueryValue(RegHive::CurrentUser, path, L"Path", 0, value), kErrorFileNotFound);
    // DeleteTree on the top removes the sub key with it.
    ASSERT_EQ(registry.DeleteTree(RegHive::CurrentUser, top.Path(), 0), kErrorSuccess);
    EXPECT_EQ(registry.OpenKey(RegHive::CurrentUser, path, 0), kErrorFileNotFound);
    EXPECT_EQ(registry.OpenKey(RegHive::CurrentUser, top.Path(), 0), kErrorFileNotFound);
}

TEST(WindowsRegistry, ReadsOtherTypesInTheirExportFormAndStoredTextsWithoutTheirEnd) {
    const RegistryKey key(RegHive::CurrentUser, L"Software\\MoveloTestRaw");
    HKEY raw = nullptr;
    // KEY_WOW64_32KEY writes where CWindowsRegistry reads with flag 0, the 32-bit view.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key.Path().c_str(), 0, nullptr, 0,
                                KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &raw, nullptr),
              ERROR_SUCCESS);
    // The trailing zero byte checks that binary data keeps its last byte.
    const BYTE bytes[] = {0x01, 0xab, 0x00};
    ::RegSetValueExW(raw, L"Bin", 0, REG_BINARY, bytes, sizeof bytes);
    const wchar_t unterminated[] = {L'a', L'b'};  // written without its terminator
    ::RegSetValueExW(raw, L"Cut", 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated),
                     sizeof unterminated);
    // The literal holds "one", NUL, "two", NUL, NUL: 9 wide characters, 18 bytes, all 18 shown in
    // the hex(7) text below.
    const wchar_t multi[] = L"one\0two\0";  // and the literal's own end: two in a row
    ::RegSetValueExW(raw, L"Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi);
    ::RegCloseKey(raw);

    CWindowsRegistry registry;
    struct Case {
        const wchar_t* name;
        RegType type;
        std::wstring text;
    } cases[] = {
        {L"Bin", RegType::Other, L"hex:01,ab,00"},
        {L"Cut", RegType::String, L"ab"},
        {L"Multi", RegType::Other, L"hex(7):6f,00,6e,00,65,00,00,00,74,00,77,00,6f,00,00,00,00,00"},
    };
    for (const Case& c : cases) {
        RegValue value;
        ASSERT_EQ(registry.QueryValue(RegHive::CurrentUser, key.Path(), c.name, 0, value), kErrorSuccess)
            << c.name;
        EXPECT_EQ(value.type, c.type) << c.name;
        EXPECT_EQ(value.text, c.text) << c.name;
    }
}

// The installer was designed as a 32-bit program: without a flag it reads and writes the 32-bit
// view of HKEY_LOCAL_MACHINE\SOFTWARE, as that program would on a 64-bit Windows.
TEST(WindowsRegistry, TheDefaultViewIsThe32BitOne) {
    const RegistryKey key(RegHive::LocalMachine, L"SOFTWARE\\MoveloTestView");
    CWindowsRegistry registry;
    ASSERT_EQ(registry.SetValue(RegHive::LocalMachine, key.Path(), L"v", 0, Number(32), true), kErrorSuccess);
    RegValue value;
    ASSERT_EQ(registry.QueryValue(RegHive::LocalMachine, key.Path(), L"v", kKeyWow64_32Key, value),
              kErrorSuccess);
    EXPECT_EQ(value.number, 32u);
    // The value is absent from the 64-bit view.
    EXPECT_EQ(registry.QueryValue(RegHive::LocalMachine, key.Path(), L"v", kKeyWow64_64Key, value),
              kErrorFileNotFound);
    // Read through the 64-bit view, the same value sits under WOW6432Node, where 32-bit access to
    // SOFTWARE is redirected.
    ASSERT_EQ(registry.QueryValue(RegHive::LocalMachine, L"SOFTWARE\\WOW6432Node\\MoveloTestView", L"v",
                                  kKeyWow64_64Key, value),
              kErrorSuccess);
}

TEST(WindowsShellFolders, KnownFoldersAndAPrivateTemporaryFolder) {
    CWindowsShellFolders folders;
    std::wstring programs, profile, downloads, state;
    ASSERT_TRUE(folders.ProgramsFolder(programs));
    ASSERT_TRUE(folders.ProfileFolder(profile));
    ASSERT_TRUE(folders.DownloadsFolder(downloads));
    ASSERT_TRUE(folders.StateFolder(state));
    EXPECT_NE(programs.find(L"Program Files (x86)"), std::wstring::npos) << "a 32-bit program's folder";
    for (const std::wstring& path : {programs, profile, downloads, state}) {
        EXPECT_TRUE(ToPath(path).is_absolute()) << path;
        // No folder is returned with a trailing backslash.
        EXPECT_NE(path.back(), L'\\') << path;
    }
    // The state folder ends in the 16 characters of the literal, backslash included.
    EXPECT_EQ(state.rfind(L"\\Vantorel Movelo"), state.size() - 16);

    std::wstring temp, again;
    {
        CWindowsShellFolders other;
        // The first call makes the folder; later calls on the same instance give the same one, and
        // another instance gets its own.
        ASSERT_TRUE(folders.TempFolder(temp));
        ASSERT_TRUE(folders.TempFolder(again));
        EXPECT_EQ(temp, again) << "one folder per instance";
        std::wstring theirs;
        ASSERT_TRUE(other.TempFolder(theirs));
        EXPECT_NE(theirs, temp);
        EXPECT_TRUE(std::filesystem::is_directory(ToPath(theirs)));
    }
    // The folder outlives the destroyed `other`, because it belongs to `folders`.
    EXPECT_TRUE(std::filesystem::is_directory(ToPath(temp)));
}

TEST(WindowsShellFolders, TheTemporaryFolderGoesWithItsOwner) {
    std::wstring temp;
    {
        CWindowsShellFolders folders;
        ASSERT_TRUE(folders.TempFolder(temp));
        std::FILE* file = _wfopen((temp + L"\\part").c_str(), L"wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    // Destroying the owner deletes its folder even with a file inside.
    EXPECT_FALSE(std::filesystem::exists(ToPath(temp)));
}

TEST(WindowsSystemInfo, TheMachineIs64BitAndHasProcessors) {
    CWindowsSystemInfo info;
    // Native reports the machine's architecture whatever the bitness of this test program; Current
    // is the view of the running process.
    EXPECT_EQ(info.Native().wProcessorArchitecture, kProcessorArchitectureAmd64);
    EXPECT_TRUE(Is64BitArchitecture(info.Native().wProcessorArchitecture));
    EXPECT_GE(info.Current().dwNumberOfProcessors, 1u);
}

TEST(WindowsProgramFolder, TheRunningExecutableAndItsFolder) {
    const std::wstring exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(IsAbsolutePath(exe)) << exe;
    // 18 is the length of "platform_tests.exe"; ProgramFolder is the path with that name cut off,
    // keeping the backslash before it.
    EXPECT_EQ(exe.substr(exe.size() - 18), L"platform_tests.exe");
    const std::wstring folder = ProgramFolder();
    EXPECT_EQ(folder, exe.substr(0, exe.size() - 18));
    EXPECT_EQ(folder.back(), L'\\');
    EXPECT_EQ(FindDesktopUser().kind, DesktopUserKind::Self)
        << "what the installer opens runs as its own user";
}
