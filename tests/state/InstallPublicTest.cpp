/*
 * Tests of CInstallPublic: reading the skin's Config.ini, administrator settings and which of them
 * wins, the checks on path and number settings, the install folders, registry look-ups of an
 * earlier installation in each view, and the shared instance. Most cases build a ScratchPlatform
 * before the CInstallPublic they test, so the state reads that scratch home, registry and
 * settings; WriteConfig places Config.ini and returns the folder to hand to ReadConfig. Each loop
 * case makes a fresh scratch and state, so no value carries over between cases.
 */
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

// The uninstall key where RecordInstall and the look-up tests put InstallLocation; its first eight
// characters, "SOFTWARE", are skipped to build the WOW6432Node form of the same key.
constexpr wchar_t kKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VX-3E61B0A9-47C2-4F1D-9A53-C2D8E07B6F14_is1";

// Writes Config.ini under "<scratch>/prog/skin_anima/" and reads it into a fresh state.
std::wstring WriteConfig(const ScratchPlatform& scratch, const std::string& text) {
    WriteFile(scratch.Dir() / "prog/skin_anima/Config.ini", text);
    // ReadConfig is given the prog folder ending in "/" and finds skin_anima/Config.ini beneath
    // it.
    return Utf8ToWide((scratch.Dir() / "prog").string()) + L"/";
}

// An ASSERT_EQ inside a void helper ends only this helper when it fails; the calling test goes on.
void RecordInstall(ScratchPlatform& scratch, const std::wstring& resolvedPath, const std::wstring& location) {
    // Written through the 64-bit view so the path lands exactly where it is given.
    ASSERT_EQ(scratch.Registry().SetValue(RegHive::LocalMachine, resolvedPath, L"InstallLocation",
                                          kKeyWow64_64Key, RegValue{RegType::String, location, 0}, true),
              kErrorSuccess);
}

// Where a user's programs go under the profile, and the separator that ends a folder.
#ifdef _WIN32
const std::string kProgramsUnderHome = "\\Program Files (x86)";
// Folders returned by the state end with this character, and the configured product folder and
// program names take it.
constexpr wchar_t kSeparator = L'\\';
// A full local path to a file that the path rules accept, so a signing_roots setting from policy
// is taken as given.
constexpr char kAbsoluteRoots[] = "C:\\etc\\roots.pem";
#else
const std::string kProgramsUnderHome = "/.local/opt";
constexpr wchar_t kSeparator = L'/';
constexpr char kAbsoluteRoots[] = "/etc/roots.pem";
#endif

}  // namespace

// No ReadConfig: these are the values the constructor alone sets, and a name never given a server
// time reads as 0.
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

// Each line tests one rule: entries outside [Config] are skipped, as are lines without "=" or with
// an empty key; for editionver the last of two entries wins, while for a runner class such as
// setup.exe the first wins; keys are case-sensitive; an empty value stays empty.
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
    // With no earlier installation the install folder is the programs folder under the scratch
    // home.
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
    // A leading "\\" stays on both builds; on Windows every "/" becomes "\\", while on Linux
    // nothing changes, a "\\" inside a name included.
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

// With no ScratchPlatform, GetInstallDir gives the system's own programs folder.
TEST(InstallPublic, AShellWithoutAProgramsFolderLeavesTheSystemsOwn) {
    CInstallPublic state;
#ifdef _WIN32
    EXPECT_EQ(state.GetInstallDir(), L"C:\\Program Files (x86)");
#else
    EXPECT_EQ(state.GetInstallDir(), L"/opt");
#endif
}

TEST(InstallPublic, BadConfigFilesGiveTheDefaults) {
    // A first line over 5000 characters: the valid entry on the line after it must not be taken
    // either.
    std::string longLine =
        "[Config]\r\neditionver=" + std::string(5000, 'x') + "\r\ninsatll_software_name=late\r\n";
    std::string binary;
    // Bytes from a fixed pattern that form no valid text.
    for (int i = 0; i < 3000; ++i) binary.push_back(static_cast<char>((i * 37) & 0xFF));
    // Empty, no [Config] section, binary and an overlong line: each still reads as success and
    // leaves every value at its default.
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
    // A folder with no Config.ini still returns true, and the values stay empty.
    EXPECT_TRUE(missing.ReadConfig(Utf8ToWide((scratch.Dir() / "nowhere/").string())));
    EXPECT_EQ(missing.GetDefaultExeName(), L"");
}

// The settings that decide what runs come from the administrator alone: a [Settings] section in
// the skin's Config.ini, which the unelevated user can write, changes nothing.
TEST(InstallPublic, SettingsComeFromTheAdministratorAndNeverFromTheSkin) {
    ScratchPlatform scratch;
    // The skin names every setting in its own [Settings] section; none is taken, and the origin
    // stays "built-in".
    const std::wstring prog = WriteConfig(scratch,
                                          "[Config]\r\nexe=CConfigOLInteract\r\n"
                                          "[Settings]\r\nupdate_check_url=https://evil.example/u.ini\r\n"
                                          "ca_bundle=ca.pem\r\nsigning_roots=/tmp/roots.pem\r\n"
                                          "offline_download_url=https://evil.example/\r\nui_scale=3\r\n");
    CInstallPublic skinOnly;
    skinOnly.ReadConfig(prog);
    EXPECT_EQ(skinOnly.GetUpdateCheckUrl(), CInstallPublic::kDefaultUpdateCheckUrl);
    EXPECT_EQ(skinOnly.GetOfflineDownloadUrl(), L"https://www.vantorel.com/movelo/download");
    EXPECT_EQ(skinOnly.GetCaBundle(), L"");
    EXPECT_EQ(skinOnly.GetSigningRoots(), L"");
    EXPECT_EQ(skinOnly.GetUiScale(), 0.0);
    EXPECT_EQ(skinOnly.GetSettingOrigin(L"update_check_url"), "built-in");

    // With policy present its values win and report the origin "policy"; ca_bundle, absent from
    // policy, stays empty although the skin named one.
    scratch.SetAdminSettings({{"update_check_url", "https://127.0.0.1:8443/u.ini"},
                              {"signing_roots", kAbsoluteRoots},
                              {"product_publisher", "sha256:00ff"},
                              {"framework_publisher", "subject:CN=Microsoft Corporation"},
                              {"revocation_offline", "fail"}});
    CInstallPublic state;
    state.ReadConfig(prog);
    EXPECT_EQ(state.GetUpdateCheckUrl(), L"https://127.0.0.1:8443/u.ini");
    EXPECT_EQ(WideToUtf8(state.GetSigningRoots()), kAbsoluteRoots);
    EXPECT_EQ(state.GetCaBundle(), L"") << "the skin's relative CA bundle is not taken";
    EXPECT_EQ(state.GetProductPublisher(), L"sha256:00ff");
    EXPECT_EQ(state.GetFrameworkPublisher(), L"subject:CN=Microsoft Corporation");
    EXPECT_EQ(state.GetRevocationOffline(), L"fail");
    EXPECT_EQ(state.GetSettingOrigin(L"update_check_url"), "policy");
    EXPECT_EQ(state.GetSettingOrigin(L"ca_bundle"), "built-in");
    EXPECT_EQ(state.GetRunnerClass(L"update_check_url"),
              L"CConfigOLInteract");  // settings stay out of "Config"
}

// A path setting must name a local file by its full path: a relative path, a network path (which
// would hand the administrator's credentials to its host) or a device is ignored, and the built-in
// default stays.
TEST(InstallPublic, PathSettingsThatNameNoLocalFileAreIgnored) {
#ifdef _WIN32
    // Each is refused on its own: a relative name, network shares written with either slash, a raw
    // device, the "\\\\?\\" prefix, a reserved device name, an alternate data stream, a ".." step
    // and a drive-relative path.
    const char* const refused[] = {"ca.pem",
                                   "\\\\host\\share\\ca.pem",
                                   "//host/share/ca.pem",
                                   "\\\\.\\PhysicalDrive0",
                                   "\\\\?\\C:\\ca.pem",
                                   "C:\\certs\\CON",
                                   "C:\\certs\\ca.pem:stream",
                                   "C:\\a\\..\\ca.pem",
                                   "C:ca.pem"};
#else
    // Each is refused on its own: a relative name with and without "./", two entries that are no
    // regular file, and a ".." step.
    const char* const refused[] = {"ca.pem", "./ca.pem", "/dev/stdin", "/proc/self/fd/0",
                                   "/etc/../tmp/ca.pem"};
#endif
    for (const char* path : refused) {
        ScratchPlatform scratch;
        const std::wstring prog = WriteConfig(scratch, "[Config]\r\n");
        // The same refused path in all three path settings at once: none of them may take it.
        scratch.SetAdminSettings({{"ca_bundle", path}, {"signing_roots", path}, {"registry_root", path}});
        CInstallPublic state;
        state.ReadConfig(prog);
        EXPECT_EQ(state.GetCaBundle(), L"") << path;
        EXPECT_EQ(state.GetSigningRoots(), L"") << path;
        EXPECT_EQ(state.GetRegistryRoot(), L"") << path;
        EXPECT_EQ(state.GetSettingOrigin(L"ca_bundle"), "built-in") << path;
    }
}

TEST(InstallPublic, OfflineDownloadSettingReplacesTheBuiltInPageUnlessEmpty) {
    // An empty policy value counts as unset, so the built-in page stays; GetOfflineUrl is a
    // separate value and stays empty in both cases.
    const std::pair<std::string, std::wstring> cases[] = {
        {"http://127.0.0.1:8080/offline.html", L"http://127.0.0.1:8080/offline.html"},
        {"", L"https://www.vantorel.com/movelo/download"},
    };
    for (const auto& [value, expected] : cases) {
        ScratchPlatform scratch;
        const std::wstring prog = WriteConfig(scratch, "[Config]\r\n");
        scratch.SetAdminSettings({{"offline_download_url", value}});
        CInstallPublic state;
        state.ReadConfig(prog);
        EXPECT_EQ(state.GetOfflineDownloadUrl(), expected) << value;
        EXPECT_EQ(state.GetOfflineUrl(), L"") << "the update check's address stays apart";
    }
}

TEST(InstallPublic, ScaleSettingTakesAPlainNumberAboveZeroAndIgnoresTheRest) {
    // Accepted: plain decimal numbers above 0 up to 10, "10" included. Each of the rest gives 0:
    // empty, zero, negative, above 10, a comma, a trailing suffix or percent sign, "nan", exponent
    // form and a leading space.
    const std::pair<const char*, double> cases[] = {
        {"2", 2.0},  {"1.5", 1.5},  {"1.25", 1.25}, {"3", 3.0},   {"10", 10.0},
        {"", 0.0},   {"0", 0.0},    {"-2", 0.0},    {"11", 0.0},  {"1,5", 0.0},
        {"2x", 0.0}, {"150%", 0.0}, {"nan", 0.0},   {"1e0", 0.0}, {" 2", 0.0},
    };
    for (const auto& [value, expected] : cases) {
        ScratchPlatform scratch;
        const std::wstring prog = WriteConfig(scratch, "[Config]\r\n");
        scratch.SetAdminSettings({{"ui_scale", value}});
        CInstallPublic state;
        state.ReadConfig(prog);
        EXPECT_EQ(state.GetUiScale(), expected) << "'" << value << "'";
    }
    ScratchPlatform scratch;
    CInstallPublic unset;
    unset.ReadConfig(WriteConfig(scratch, "[Config]\r\n"));
    EXPECT_EQ(unset.GetUiScale(), 0.0);
}

TEST(InstallPublic, NetFrameworkSwitchReadsLeadingDigits) {
    // The value is read as a leading integer: a leading space or "+" is allowed and trailing text
    // is ignored, so "01x" reads as 1. Only 1 skips, and a number too large to hold, such as
    // twenty nines, does not.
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
    // No entry for this name, so the whole "exe" value, comma included, is returned.
    EXPECT_EQ(state.GetRunnerClass(L"MoveloSetup.exe"), L"CConfigOLInteract,Movelo");
    EXPECT_EQ(state.GetRunnerClass(L"ndp.exe"), L"CConfigOLInteract,Movelo");  // exact match only
}

TEST(InstallPublic, ServerTimeIsKeptByUtf8Name) {
    ScratchPlatform scratch;
    CInstallPublic state;
    // The UTF-8 form of "setupé.exe"; the second call overwrites the first, and the wide name
    // finds it.
    state.SetServerTime("setup\xC3\xA9.exe", 1700000000);
    state.SetServerTime("setup\xC3\xA9.exe", 1700000001);
    EXPECT_EQ(state.GetServerTime(L"setup\u00e9.exe"), 1700000001);
    EXPECT_EQ(state.GetServerTime(L"setup.exe"), 0);
}

// Where an installation is recorded, and what each look-up finds, on 64-bit and 32-bit machines.
TEST(InstallPublic, PreviousInstallLookUpsFollowTheViews) {
    // kKey + 8 skips "SOFTWARE", so wowKey is the same key under SOFTWARE\WOW6432Node.
    const std::wstring wowKey = std::wstring(L"SOFTWARE\\WOW6432Node") + (kKey + 8);
    struct Case {
        uint16_t arch;
        std::wstring recordedAt;  // empty: nothing recorded
        bool find, findWow, location;
    };
    // On Amd64 and Ia64 FindPreviousInstall and the location find only the WOW6432Node record; on
    // Intel and Arm64 they find the plain key, and on Intel not the WOW6432Node one.
    // FindPreviousInstallWow finds a record in every case where it sits under WOW6432Node and in
    // no other.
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
        // A known folder is set first so that a failed look-up can be seen to leave it unchanged;
        // d reads the location without changing anything.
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
    // A DWORD where a string is expected is no installation.
    scratch.Registry().SetValue(RegHive::LocalMachine, kKey, L"InstallLocation", 0,
                                RegValue{RegType::Dword, L"", 5}, true);
    CInstallPublic state;
    EXPECT_FALSE(state.FindPreviousInstall());
    // Overwrites the scratch registry file with one cut off mid-key; that too reads as no
    // installation and an empty location.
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
    // GetDownloadsDir creates Downloads under the home when it is missing and returns it with a
    // trailing separator.
    EXPECT_EQ(state.GetDownloadsDir(), downloads.wstring() + kSeparator);
    EXPECT_TRUE(std::filesystem::is_directory(downloads));

    const std::wstring temp = state.GetTempDir();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), kSeparator);
    EXPECT_TRUE(std::filesystem::is_directory(ToPath(temp)));
    // GetTempDir returns a reference to the same stored string on each call, and its text does not
    // change.
    EXPECT_EQ(&state.GetTempDir(), &state.GetTempDir());
    EXPECT_EQ(state.GetTempDir(), temp);
    // The scratch platform reports 4 processors.
    EXPECT_EQ(state.GetProcessorCount(), 4);
    state.QueryNativeSystemInfo(nullptr);  // no target: nothing happens
}

TEST(InstallPublic, ConcurrentFirstAccessMakesOneInstanceAndReleaseStartsFresh) {
    // Release first, so no instance left by another test is seen; eight threads then race for the
    // first Instance and must all get the same pointer.
    CInstallPublic::Release();
    std::vector<CInstallPublic*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = CInstallPublic::Instance(); });
    for (auto& t : threads) t.join();
    for (CInstallPublic* p : seen) EXPECT_EQ(p, seen[0]);
    seen[0]->SetResult(1);
    CInstallPublic::Release();
    // After Release the next Instance is a new object, so the result set before reads as 0 again;
    // the last Release leaves no instance behind for later tests.
    EXPECT_EQ(CInstallPublic::Instance()->GetResult(), 0);
    CInstallPublic::Release();
}

// A Config.ini saved as UTF-16 with text beyond U+FFFF (a surrogate pair in the file, and in a
// Windows wide text): every entry reads back exactly, on both platforms.
TEST(InstallPublic, AUtf16ConfigWithTextBeyondTheBasicPlaneReadsBackExactly) {
    // The file starts with a byte order mark and uses CRLF, and holds code points above U+FFFF.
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
    // On a 2-byte wchar_t a code point above U+FFFF is already two surrogate units, each written
    // as is; on a 4-byte wchar_t it is one unit and is split here. Example: U+1F600 minus 0x10000
    // is 0xF600; the high unit is 0xD800 + (0xF600 >> 10) = 0xD83D and the low unit 0xDC00 +
    // (0xF600 & 0x3FF) = 0xDE00.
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
    // The leading "\\" stays as written, as it does on both builds.
    EXPECT_EQ(state.GetDefaultDirName(), L"\\Vantorel \U0001F3B5");
}
