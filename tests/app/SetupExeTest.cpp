// The installer exe as Windows sees it before running it: a 64-bit GUI program, and its resources read back
// the way Explorer and the loader read them (the manifest that asks for elevation and per-monitor DPI, the
// version information naming Vantorel, the icon group with the sizes Windows picks from).
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

const wchar_t* const kExe = MOVELO_SETUP_EXE;

// The exe mapped as an image for reading only: nothing of it runs, no DLL it names is loaded.
class CSetupExeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_module = ::LoadLibraryExW(kExe, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(m_module, nullptr) << "error " << ::GetLastError();
    }
    void TearDown() override {
        if (m_module != nullptr) ::FreeLibrary(m_module);
    }
    // The image's base: the loader marks a data-file mapping in the handle's low bits.
    const BYTE* Base() const {
        return reinterpret_cast<const BYTE*>(reinterpret_cast<ULONG_PTR>(m_module) &
                                             ~static_cast<ULONG_PTR>(3));
    }
    const IMAGE_NT_HEADERS* Headers() const {
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(Base());
        return reinterpret_cast<const IMAGE_NT_HEADERS*>(Base() + dos->e_lfanew);
    }
    std::string Resource(const wchar_t* type, const wchar_t* name) const {
        HRSRC found = ::FindResourceW(m_module, name, type);
        if (found == nullptr) return {};
        HGLOBAL loaded = ::LoadResource(m_module, found);
        const char* data = static_cast<const char*>(::LockResource(loaded));
        return data != nullptr ? std::string(data, ::SizeofResource(m_module, found)) : std::string();
    }

    HMODULE m_module = nullptr;
};

TEST_F(CSetupExeTest, IsAGuiProgramFor64BitWindows) {
    // Which DLLs it binds is read from the file on the build machine (check_imports.py), against
    // Windows' KnownDLLs list: whether a DLL exists in System32 here says nothing of where Windows
    // would look for it.
    const IMAGE_NT_HEADERS* nt = Headers();
    ASSERT_EQ(nt->Signature, IMAGE_NT_SIGNATURE);
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    EXPECT_NE(nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress, 0u);
}

TEST_F(CSetupExeTest, TheManifestAsksForElevationCommonControlsAndPerMonitorDpi) {
    const std::string manifest = Resource(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
    ASSERT_FALSE(manifest.empty()) << "no manifest with the id the loader reads";
    const char* const expected[] = {
        "level=\"requireAdministrator\"",
        "uiAccess=\"false\"",
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
        ">PerMonitorV2, PerMonitor</dpiAwareness>",
        ">true/pm</dpiAware>",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
    };
    for (const char* text : expected) EXPECT_NE(manifest.find(text), std::string::npos) << text;
    // Wide calls throughout: the ANSI code page stays the system's.
    EXPECT_EQ(manifest.find("activeCodePage"), std::string::npos);
}

TEST_F(CSetupExeTest, TheVersionInformationNamesVantorel) {
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(kExe, &handle);
    ASSERT_GT(size, 0u) << "error " << ::GetLastError();
    std::vector<BYTE> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(kExe, 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const std::wstring fileVersion = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                                     std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                                     std::to_wstring(HIWORD(fixed->dwFileVersionLS)) + L"." +
                                     std::to_wstring(LOWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(fileVersion, MOVELO_SETUP_VERSION);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    const struct {
        const wchar_t* key;
        std::wstring value;
    } strings[] = {
        {L"CompanyName", L"Vantorel"},
        {L"ProductName", L"Vantorel Movelo"},
        {L"FileDescription", L"Vantorel Movelo Setup"},
        {L"OriginalFilename", L"VantorelMoveloSetup.exe"},
        {L"FileVersion", MOVELO_SETUP_VERSION},
        {L"ProductVersion", MOVELO_SETUP_VERSION},
    };
    for (const auto& s : strings) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + s.key;
        wchar_t* value = nullptr;
        ASSERT_TRUE(::VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
            << std::string(query.begin(), query.end());
        EXPECT_EQ(std::wstring(value), s.value);
    }
}

TEST_F(CSetupExeTest, TheIconGroupHoldsTheSizesWindowsPicksFrom) {
    // The first icon group is the program's icon in Explorer and the window's default one.
#pragma pack(push, 2)
    struct GroupHeader {
        WORD reserved, type, count;
    };
    struct GroupEntry {
        BYTE width, height, colours, reserved;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    const std::string group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
    ASSERT_GE(group.size(), sizeof(GroupHeader));
    const auto* header = reinterpret_cast<const GroupHeader*>(group.data());
    EXPECT_EQ(header->type, 1);
    ASSERT_EQ(group.size(), sizeof(GroupHeader) + header->count * sizeof(GroupEntry));
    std::set<int> sizes;
    const auto* entries = reinterpret_cast<const GroupEntry*>(group.data() + sizeof(GroupHeader));
    for (WORD i = 0; i < header->count; ++i) {
        const int width = entries[i].width == 0 ? 256 : entries[i].width;
        sizes.insert(width);
        EXPECT_EQ(entries[i].height == 0 ? 256 : entries[i].height, width);
        EXPECT_EQ(entries[i].bitCount, 32) << width << ": alpha needs 32 bits per pixel";
        // Each image the group names is there, as large as the group says.
        const std::string image = Resource(RT_ICON, MAKEINTRESOURCEW(entries[i].id));
        EXPECT_EQ(image.size(), entries[i].bytes) << width;
    }
    for (int size : {16, 24, 32, 48, 256}) EXPECT_EQ(sizes.count(size), 1u) << size;
    // And the system makes an icon of it.
    HICON icon = static_cast<HICON>(::LoadImageW(m_module, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
    EXPECT_NE(icon, nullptr);
    if (icon != nullptr) ::DestroyIcon(icon);
}

}  // namespace
