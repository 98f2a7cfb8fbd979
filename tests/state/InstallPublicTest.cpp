#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/FilePath.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"
#include "state/InstallPublic.h"
#include "support/ScratchPlatform.h"

using namespace platform;
using testsupport::ScratchPlatform;
using testsupport::WriteFile;

namespace {

constexpr wchar_t kKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VX-3E61B0A9-47C2-4F1D-9A53-C2D8E07B6F14_is1";

// Writes Config.ini under "<scratch>/prog/skin_anima/" and reads it into a fresh state.
std::wstring WriteConfig(const ScratchPlatform& scratch, const std::string& text) {
    WriteFile(scratch.Dir() / "prog/skin_anima/Config.ini", text);
    return Utf8ToWide((scratch.Dir() / "prog").string()) + L"/";
}

void RecordInstall(ScratchPlatform& scratch, const std::wstring& resolvedPath, const std::wstring& location) {
    // Written through the 64-bit view so the path lands exactly where it is given.
    ASSERT_EQ(scratch.Registry().SetValue(RegHive::LocalMachine, resolvedPath, L"InstallLocation",
                                          kKeyWow64_64Key, RegValue{RegType::String, location, 0}, true),
              kErrorSuccess);
}

// Where a user's programs go under the profile, and the separator that ends a folder.
#ifdef _WIN32
const std::string kProgramsUnderHome = "\\Program Files (x86)";
constexpr wchar_t kSeparator = L'\\';
constexpr char kAbsoluteRoots[] = "C:\\etc\\roots.pem";
#else
const std::string kProgramsUnderHome = "/.local/opt";
constexpr wchar_t kSeparator = L'/';
constexpr char kAbsoluteRoots[] = "/etc/roots.pem";
#endif

}  // namespace

TEST(InstallPublic, StartsWithTheInitialValues) {
    ScratchPlatform scratch;
    CInstallPublic state;
    EXPECT_EQ(state.GetResult(), 0);
    EXPECT_EQ(state.GetFlowStatus(), 1);
    EXPECT_EQ(state.GetSavedWindowPos().x, 0);
    EXPECT_TRUE(state.GetExperience());
    EXPECT_EQ(state.GetLanguage(), L"en");
    EXPECT_EQ(state.GetDefaultExeName(), L"");
    EXPECT_EQ(state.GetServerTime(L"never.exe"), 0);
}

TEST(InstallPublic, ReadConfigAppliesTheEntryRules) {
    ScratchPlatform scratch;
    const std::wstring prog = WriteConfig(scratch,
                                          "[Other]\r\neditionver=wrong\r\n"
                                          "[Config]\r\n"
                                          "no equals sign\r\n"
                                          "=starts with equals\r\n"
                                          "install_software_defaultdir_name=/Vantorel Movelo\r\n"
                                          "install_software_defaultexe_name=/MoveloApp.exe\r\n"
                                          "editionver=first\r\n"
                                          "editionver=second\r\n"
                                          "Editionver=case differs\r\n"
                                          "setup.exe=A\r\n"
                                          "setup.exe=B\r\n"
                                          "insatll_software_name=MoveloSetup\r\n"
                                          "license_link_http=\r\n");
    CInstallPublic state;
    EXPECT_TRUE(state.ReadConfig(prog));
    EXPECT_EQ(state.GetDefaultDirName(), kSeparator + std::wstring(L"Vantorel Movelo"));
    EXPECT_EQ(state.GetDefaultExeName(), kSeparator + std::wstring(L"MoveloApp.exe"));
    EXPECT_EQ(state.GetEditionVer(), L"second");
    EXPECT_EQ(state.GetSoftwareName(), L"MoveloSetup");
    EXPECT_EQ(state.GetLicenseLink(), L"");
    EXPECT_EQ(state.GetRunnerClass(L"setup.exe"), L"A");
    EXPECT_EQ(state.GetRunnerClass(L"Editionver"), L"case differs");
    EXPECT_EQ(state.GetRunnerClass(L"other.exe"), L"");  // no "exe" entry
    EXPECT_EQ(WideToUtf8(state.GetInstallDir()), scratch.Home().string() + kProgramsUnderHome);
}

// Config.ini is shared by both builds and names the product folder and program with "/"; the
// install folder shown, stored and passed to the setup is joined from them, so on Windows they take
// "\\" (a "\\" on Linux is part of a name and stays).
TEST(InstallPublic, TheProductFolderAndProgramNamesTakeThePlatformsSeparator) {
    struct Case {
        const char* configured;
        const wchar_t* onLinux;
        const wchar_t* onWindows;
    };
    const Case cases[] = {
        {"/Vantorel Movelo", L"/Vantorel Movelo", L"\\Vantorel Movelo"},
        {"\\Vantorel Movelo", L"\\Vantorel Movelo", L"\\Vantorel Movelo"},
        {"/bin/movelo.exe", L"/bin/movelo.exe", L"\\bin\\movelo.exe"},
        {"/a\\b/", L"/a\\b/", L"\\a\\b\\"},
    };
    for (const Case& c : cases) {
        ScratchPlatform scratch;
        const std::string value = c.configured;
        const std::wstring prog =
            WriteConfig(scratch, "[Config]\r\ninstall_software_defaultdir_name=" + value +
                                     "\r\ninstall_software_defaultexe_name=" + value + "\r\n");
        CInstallPublic state;
        ASSERT_TRUE(state.ReadConfig(prog));
#ifdef _WIN32
        const std::wstring expected = c.onWindows;
#else
        const std::wstring expected = c.onLinux;
#endif
        EXPECT_EQ(state.GetDefaultDirName(), expected) << value;
        EXPECT_EQ(state.GetDefaultExeName(), expected) << value;
    }
}

TEST(InstallPublic, AShellWithoutAProgramsFolderLeavesTheSystemsOwn) {
    CInstallPublic state;
#ifdef _WIN32
    EXPECT_EQ(state.GetInstallDir(), L"C:\\Program Files (x86)");
#else
    EXPECT_EQ(state.GetInstallDir(), L"/opt");
#endif
}

TEST(InstallPublic, BadConfigFilesGiveTheDefaults) {
    std::string longLine =
        "[Config]\r\neditionver=" + std::string(5000, 'x') + "\r\ninsatll_software_name=late\r\n";
    std::string binary;
    for (int i = 0; i < 3000; ++i) binary.push_back(static_cast<char>((i * 37) & 0xFF));
    const std::string files[] = {"", "[Settings]\r\nx=1\r\n", binary, longLine};
    for (const std::string& text : files) {
        ScratchPlatform scratch;
        const std::wstring prog = WriteConfig(scratch, text);
        CInstallPublic state;
        EXPECT_TRUE(state.ReadConfig(prog));
        EXPECT_EQ(state.GetSoftwareName(), L"");
        EXPECT_EQ(state.GetRunnerClass(L"x"), L"");
        EXPECT_EQ(WideToUtf8(state.GetInstallDir()), scratch.Home().string() + kProgramsUnderHome);
    }
    ScratchPlatform scratch;
    CInstallPublic missing;
    EXPECT_TRUE(missing.ReadConfig(Utf8ToWide((scratch.Dir() / "nowhere/").string())));
    EXPECT_EQ(missing.GetDefaultExeName(), L"");
}

TEST(InstallPublic, SettingsSectionGivesAddressAndPathsRelativeToTheSkin) {
    ScratchPlatform scratch;
    const std::wstring prog =
        WriteConfig(scratch, std::string("[Config]\r\nexe=CConfigOLInteract\r\n"
                                         "[Settings]\r\nupdate_check_url=https://127.0.0.1:8443/u.ini\r\n"
                                         "ca_bundle=ca.pem\r\nsigning_roots=") +
                                 kAbsoluteRoots + "\r\n");
    CInstallPublic state;
    state.ReadConfig(prog);
    EXPECT_EQ(state.GetUpdateCheckUrl(), L"https://127.0.0.1:8443/u.ini");
    // Compared as paths: the program folder given here ends with "/", which Windows takes too.
    EXPECT_EQ(ToPath(state.GetCaBundle()), scratch.Dir() / "prog/skin_anima/ca.pem");
    EXPECT_EQ(WideToUtf8(state.GetSigningRoots()), kAbsoluteRoots);
    EXPECT_EQ(state.GetRunnerClass(L"update_check_url"),
              L"CConfigOLInteract");  // settings stay out of "Config"

    CInstallPublic defaults;
    EXPECT_EQ(defaults.GetUpdateCheckUrl(), CInstallPublic::kDefaultUpdateCheckUrl);
    EXPECT_EQ(defaults.GetOfflineDownloadUrl(), L"https://www.vantorel.com/movelo/download");
}

TEST(InstallPublic, OfflineDownloadSettingReplacesTheBuiltInPageUnlessEmpty) {
    const std::pair<std::string, std::wstring> cases[] = {
        {"offline_download_url=http://127.0.0.1:8080/offline.html\r\n",
         L"http://127.0.0.1:8080/offline.html"},
        {"offline_download_url=\r\n", L"https://www.vantorel.com/movelo/download"},
        {"", L"https://www.vantorel.com/movelo/download"},
    };
    for (const auto& [line, expected] : cases) {
        ScratchPlatform scratch;
        const std::wstring prog = WriteConfig(scratch, "[Config]\r\n[Settings]\r\n" + line);
        CInstallPublic state;
        state.ReadConfig(prog);
        EXPECT_EQ(state.GetOfflineDownloadUrl(), expected) << line;
        EXPECT_EQ(state.GetOfflineUrl(), L"") << "the update check's address stays apart";
    }
}

TEST(InstallPublic, ScaleSettingTakesAPlainNumberAboveZeroAndIgnoresTheRest) {
    const std::pair<std::string, double> cases[] = {
        {"ui_scale=2\r\n", 2.0},
        {"ui_scale=1.5\r\n", 1.5},
        {"ui_scale=1.25\r\n", 1.25},
        {"ui_scale=3\r\n", 3.0},
        {"ui_scale=10\r\n", 10.0},
        {"ui_scale=\r\n", 0.0},
        {"", 0.0},
        {"ui_scale=0\r\n", 0.0},
        {"ui_scale=-2\r\n", 0.0},
        {"ui_scale=11\r\n", 0.0},
        {"ui_scale=1,5\r\n", 0.0},
        {"ui_scale=2x\r\n", 0.0},
        {"ui_scale=150%\r\n", 0.0},
        {"ui_scale=nan\r\n", 0.0},
        {"ui_scale=1e0\r\n", 0.0},
        {"ui_scale= 2\r\n", 0.0},
    };
    for (const auto& [line, expected] : cases) {
        ScratchPlatform scratch;
        const std::wstring prog = WriteConfig(scratch, "[Config]\r\n[Settings]\r\n" + line);
        CInstallPublic state;
        state.ReadConfig(prog);
        EXPECT_EQ(state.GetUiScale(), expected) << line;
    }
}

TEST(InstallPublic, NetFrameworkSwitchReadsLeadingDigits) {
    const std::pair<const char*, bool> cases[] = {
        {"1", true},  {"01x", true}, {" 1", true}, {"+1", true},  {"-1", false},
        {"0", false}, {"2", false},  {"", false},  {"11", false}, {"99999999999999999999", false},
    };
    for (const auto& [value, skipped] : cases) {
        ScratchPlatform scratch;
        const std::wstring prog =
            WriteConfig(scratch, std::string("[Config]\r\ninstall_netframe=") + value + "\r\n");
        CInstallPublic state;
        state.ReadConfig(prog);
        EXPECT_EQ(state.IsNetFrameworkSkipped(), skipped) << "'" << value << "'";
    }
}

TEST(InstallPublic, RunnerClassFallsBackToExe) {
    ScratchPlatform scratch;
    const std::wstring prog =
        WriteConfig(scratch, "[Config]\r\nexe=CConfigOLInteract,Movelo\r\nNDP.exe=CCInnosetupOLInteract\r\n");
    CInstallPublic state;
    state.ReadConfig(prog);
    EXPECT_EQ(state.GetRunnerClass(L"NDP.exe"), L"CCInnosetupOLInteract");
    EXPECT_EQ(state.GetRunnerClass(L"MoveloSetup.exe"), L"CConfigOLInteract,Movelo");
    EXPECT_EQ(state.GetRunnerClass(L"ndp.exe"), L"CConfigOLInteract,Movelo");  // exact match only
}

TEST(InstallPublic, ServerTimeIsKeptByUtf8Name) {
    ScratchPlatform scratch;
    CInstallPublic state;
    state.SetServerTime("setup\xC3\xA9.exe", 1700000000);
    state.SetServerTime("setup\xC3\xA9.exe", 1700000001);
    EXPECT_EQ(state.GetServerTime(L"setup\u00e9.exe"), 1700000001);
    EXPECT_EQ(state.GetServerTime(L"setup.exe"), 0);
}

// Where an installation is recorded, and what each look-up finds, on 64-bit and 32-bit machines.
TEST(InstallPublic, PreviousInstallLookUpsFollowTheViews) {
    const std::wstring wowKey = std::wstring(L"SOFTWARE\\WOW6432Node") + (kKey + 8);
    struct Case {
        uint16_t arch;
        std::wstring recordedAt;  // empty: nothing recorded
        bool find, findWow, location;
    };
    const Case cases[] = {
        {kProcessorArchitectureAmd64, wowKey, true, true, true},
        {kProcessorArchitectureAmd64, kKey, false, false, false},
        {kProcessorArchitectureIa64, wowKey, true, true, true},
        {kProcessorArchitectureIntel, kKey, true, false, true},
        {kProcessorArchitectureIntel, wowKey, false, true, false},
        {kProcessorArchitectureArm64, kKey, true, false, true},
        {kProcessorArchitectureAmd64, L"", false, false, false},
    };
    for (const Case& c : cases) {
        ScratchPlatform scratch(c.arch);
        if (!c.recordedAt.empty()) RecordInstall(scratch, c.recordedAt, L"/opt/Vantorel Movelo");
        const std::string label = WideToUtf8(c.recordedAt) + " arch " + std::to_string(c.arch);
        CInstallPublic a;
        a.SetInstallDir(L"/unchanged");
        EXPECT_EQ(a.FindPreviousInstall(), c.find) << label;
        EXPECT_EQ(a.GetInstallDir(), c.find ? L"/opt/Vantorel Movelo" : L"/unchanged") << label;
        CInstallPublic b;
        b.SetInstallDir(L"/unchanged");
        EXPECT_EQ(b.FindPreviousInstallWow(), c.findWow) << label;
        EXPECT_EQ(b.GetInstallDir(), c.findWow ? L"/opt/Vantorel Movelo" : L"/unchanged") << label;
        CInstallPublic d;
        EXPECT_EQ(d.GetPreviousInstallLocation(), c.location ? L"/opt/Vantorel Movelo" : L"") << label;
    }
}

TEST(InstallPublic, BrokenRegistryOrNumberValueIsNotAnInstallation) {
    ScratchPlatform scratch(kProcessorArchitectureIntel);
    scratch.Registry().SetValue(RegHive::LocalMachine, kKey, L"InstallLocation", 0,
                                RegValue{RegType::Dword, L"", 5}, true);
    CInstallPublic state;
    EXPECT_FALSE(state.FindPreviousInstall());
    WriteFile(scratch.Dir() / "registry/HKEY_LOCAL_MACHINE.reg",
              "Windows Registry Editor Version 5.00\r\n[HKEY_LOC");
    EXPECT_FALSE(state.FindPreviousInstall());
    EXPECT_EQ(state.GetPreviousInstallLocation(), L"");
}

TEST(InstallPublic, FoldersEndWithASeparatorAndDownloadsIsCreated) {
    ScratchPlatform scratch;
    CInstallPublic state;
    const std::filesystem::path downloads = scratch.Home() / "Downloads";
    ASSERT_FALSE(std::filesystem::exists(downloads));
    EXPECT_EQ(state.GetDownloadsDir(), downloads.wstring() + kSeparator);
    EXPECT_TRUE(std::filesystem::is_directory(downloads));

    const std::wstring temp = state.GetTempDir();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), kSeparator);
    EXPECT_TRUE(std::filesystem::is_directory(ToPath(temp)));
    EXPECT_EQ(&state.GetTempDir(), &state.GetTempDir());
    EXPECT_EQ(state.GetTempDir(), temp);
    EXPECT_EQ(state.GetProcessorCount(), 4);
    state.QueryNativeSystemInfo(nullptr);  // no target: nothing happens
}

TEST(InstallPublic, ConcurrentFirstAccessMakesOneInstanceAndReleaseStartsFresh) {
    CInstallPublic::Release();
    std::vector<CInstallPublic*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = CInstallPublic::Instance(); });
    for (auto& t : threads) t.join();
    for (CInstallPublic* p : seen) EXPECT_EQ(p, seen[0]);
    seen[0]->SetResult(1);
    CInstallPublic::Release();
    EXPECT_EQ(CInstallPublic::Instance()->GetResult(), 0);
    CInstallPublic::Release();
}

// A Config.ini saved as UTF-16 with text beyond U+FFFF (a surrogate pair in the file, and in a
// Windows wide text): every entry reads back exactly, on both platforms.
TEST(InstallPublic, AUtf16ConfigWithTextBeyondTheBasicPlaneReadsBackExactly) {
    const std::wstring name = L"Movelo J\u00fcrgen \u65e5\u672c \U0001F600";
    const std::wstring edition = L"\U0001D11E 3.0 \U00020BB7";
    const std::wstring text = L"\uFEFF[Config]\r\ninsatll_software_name=" + name + L"\r\neditionver=" +
                              edition + L"\r\ninstall_software_defaultdir_name=\\Vantorel \U0001F3B5\r\n";
    // UTF-16LE, surrogate pairs written out whatever the width of wchar_t.
    std::string bytes;
    const auto unit = [&bytes](uint32_t u) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    };
    for (const wchar_t c : text) {
        const uint32_t code = static_cast<uint32_t>(c);
        if (code >= 0xD800 && code < 0xE000 && sizeof(wchar_t) == 2) {
            unit(code);  // already one half of a pair
        } else if (code > 0xFFFF) {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
    }
    ScratchPlatform scratch;
    const std::wstring prog = WriteConfig(scratch, bytes);
    CInstallPublic state;
    EXPECT_TRUE(state.ReadConfig(prog));
    EXPECT_EQ(state.GetSoftwareName(), name);
    EXPECT_EQ(state.GetEditionVer(), edition);
    EXPECT_EQ(state.GetDefaultDirName(), L"\\Vantorel \U0001F3B5");
}
