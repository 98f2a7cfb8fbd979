// Where the administrator's settings may come from: the policy key (read here through a scratch
// registry, on both platforms) and, on Linux, the settings file, which counts only while it and its
// folder are the owner's alone.
#include <gtest/gtest.h>

#include "platform/AdminSettings.h"
#include "platform/TextConv.h"
#include "support/ScratchPlatform.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace platform;
using testsupport::ScratchPlatform;

namespace {

// The two names every read in these tests asks for. Other values in the stores must stay out of
// the result.
const std::vector<std::wstring> kNames = {L"update_check_url", L"ca_bundle"};

}  // namespace

// Only String values under the policy key in the 64-bit view count. A Dword under a requested name
// gives a note instead of a value, an unrequested name gives nothing, and the 32-bit view's entry
// is not read. So exactly one value and one note come back.
TEST(AdminSettings, PolicyKeyGivesTheNamedTextValuesOfTheSixtyFourBitView) {
    ScratchPlatform scratch;
    auto& registry = scratch.Registry();
    // ASSERT_EQ here only leaves the lambda, so a failed write fails the test but the later writes
    // still run.
    const auto set = [&](const wchar_t* name, RegValue value, unsigned view) {
        ASSERT_EQ(registry.SetValue(RegHive::LocalMachine, CPolicyKeySettings::kKey, name, view, value, true),
                  kErrorSuccess);
    };
    set(L"update_check_url", RegValue{RegType::String, L"https://mirror.example/u.ini", 0}, kKeyWow64_64Key);
    set(L"ca_bundle", RegValue{RegType::Dword, L"", 7}, kKeyWow64_64Key);                // not text: ignored
    set(L"signing_roots", RegValue{RegType::String, L"C:\\r.pem", 0}, kKeyWow64_64Key);  // not asked for
    // The 32-bit view is not where group policy writes.
    ASSERT_EQ(registry.SetValue(RegHive::LocalMachine, CPolicyKeySettings::kKey, L"ca_bundle",
                                kKeyWow64_32Key, RegValue{RegType::String, L"C:\\wow.pem", 0}, true),
              kErrorSuccess);

    const AdminSettingsRead read = CPolicyKeySettings().Read(kNames);
    ASSERT_EQ(read.values.size(), 1u);
    EXPECT_EQ(read.values.at(L"update_check_url"), L"https://mirror.example/u.ini");
    ASSERT_EQ(read.notes.size(), 1u);
    EXPECT_NE(read.notes[0].find("ca_bundle is not a text value"), std::string::npos) << read.notes[0];
    EXPECT_NE(read.place.find("Policies\\Vantorel\\Movelo"), std::string::npos) << read.place;
}

#ifndef _WIN32
// Whoever may write the file or its folder could choose what runs as root: such a file is not read,
// and the log says why. A missing file is no settings and no complaint.
TEST(AdminSettings, SettingsFileCountsOnlyWhileItAndItsFolderAreTheOwnersAlone) {
    // Each case sets folder and file modes, or a link, or a foreign owner. It names the text the
    // single note must contain; a null why means the file is read.
    struct Case {
        const char* label;
        mode_t folderMode;
        mode_t fileMode;
        bool link;        // the file is a link to a well-formed file elsewhere
        bool otherOwner;  // the file belongs to another user (needs root to arrange)
        const char* why;  // nullptr: read
    } cases[] = {
        {"0644 in 0755", 0755, 0644, false, false, nullptr},
        {"0600 in 0700", 0700, 0600, false, false, nullptr},
        {"file writable by the group", 0755, 0664, false, false, "written by group or others"},
        {"file writable by others", 0755, 0646, false, false, "written by group or others"},
        {"folder writable by others", 0777, 0644, false, false, "its folder may be written"},
        {"folder writable by the group", 0775, 0644, false, false, "its folder may be written"},
        {"a link", 0755, 0644, true, false, "it is a link"},
        {"another owner", 0755, 0644, false, true, "not owned by"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Giving a file away with chown needs root, so this case is skipped without failing when
        // the test does not run as root.
        if (c.otherOwner && ::geteuid() != 0) continue;  // only root can give a file away
        ScratchPlatform scratch;
        // Two entries are written but only one is asked for, so a file that is read gives exactly
        // one value.
        scratch.SetAdminSettings({{"update_check_url", "https://mirror.example/u.ini"}, {"ui_scale", "2"}});
        const std::filesystem::path file = scratch.AdminSettingsFile();
        // The real file moves aside and a symlink takes its name. The content stays well formed,
        // so only the link itself can cause the refusal.
        if (c.link) {
            const std::filesystem::path real = scratch.Dir() / "real.ini";
            std::filesystem::rename(file, real);
            std::filesystem::create_symlink(real, file);
        } else {
            ::chmod(file.c_str(), c.fileMode);
        }
        if (c.otherOwner) {
            // Owner 65534 differs from the getuid owner passed below, so the file must be refused.
            ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        }
        ::chmod(file.parent_path().c_str(), c.folderMode);

        // The settings root is the scratch "admin" folder and the expected owner is the test's
        // real uid, so a file the test wrote passes the owner check.
        CSettingsFile settings(Utf8ToWide((scratch.Dir() / "admin").string()),
                               static_cast<unsigned>(::getuid()));
        const AdminSettingsRead read = settings.Read(kNames);
        // A file that is read gives no notes and only the requested name. A refused one gives no
        // values and exactly one note with the reason.
        if (c.why == nullptr) {
            EXPECT_TRUE(read.notes.empty());
            ASSERT_EQ(read.values.size(), 1u) << "only the names asked for";
            EXPECT_EQ(read.values.at(L"update_check_url"), L"https://mirror.example/u.ini");
        } else {
            EXPECT_TRUE(read.values.empty());
            ASSERT_EQ(read.notes.size(), 1u);
            EXPECT_NE(read.notes[0].find(c.why), std::string::npos) << read.notes[0];
        }
        ::chmod(file.parent_path().c_str(), 0755);
    }

    // With no settings written, the read is empty and silent. place still names the file: the root
    // followed by etc/vantorel-movelo/settings.ini.
    ScratchPlatform empty;
    const AdminSettingsRead none = CSettingsFile(Utf8ToWide((empty.Dir() / "admin").string())).Read(kNames);
    EXPECT_TRUE(none.values.empty());
    EXPECT_TRUE(none.notes.empty());
    EXPECT_EQ(none.place, "file " + (empty.Dir() / "admin/etc/vantorel-movelo/settings.ini").string());
}

// Without a root, the path is the machine-wide one under /etc.
TEST(AdminSettings, TheMachinesOwnFileIsRootsUnderEtc) {
    EXPECT_EQ(CSettingsFile().Path(), L"/etc/vantorel-movelo/settings.ini");
}
#endif

// RefusedSettingPath returns an empty string for a path it accepts and a non-empty reason
// otherwise. Names outside ASCII are accepted.
TEST(AdminSettings, PathSettingsMustNameALocalFileByItsFullPath) {
#ifdef _WIN32
    const wchar_t* const accepted[] = {L"C:\\ProgramData\\Vantorel\\ca.pem", L"d:/certs/roots.pem",
                                       L"C:\\J\u00fcrgen \u65e5\u672c\\ca.pem"};
    // Refused here: empty, relative, drive-relative and root-relative paths; shares in both slash
    // styles; device and extended-length prefixes; reserved device names with or without an
    // extension; alternate streams; and '..' components.
    const wchar_t* const refused[] = {L"",
                                      L"ca.pem",
                                      L"C:ca.pem",
                                      L"\\ca.pem",
                                      L"\\\\host\\share\\ca.pem",
                                      L"//host/share/ca.pem",
                                      L"\\\\.\\PhysicalDrive0",
                                      L"\\\\?\\C:\\ca.pem",
                                      L"\\\\?\\UNC\\host\\share\\ca.pem",
                                      L"C:\\certs\\NUL",
                                      L"C:\\certs\\com1.pem",
                                      L"C:\\certs\\ca.pem:alt",
                                      L"C:\\certs\\..\\ca.pem"};
#else
    const wchar_t* const accepted[] = {L"/etc/vantorel-movelo/ca.pem",
                                       L"/opt/J\u00fcrgen \u65e5\u672c/ca.pem"};
    // Refused here: empty and relative paths, a leading tilde, device and proc files, and '.' or
    // '..' components.
    const wchar_t* const refused[] = {L"",
                                      L"ca.pem",
                                      L"./ca.pem",
                                      L"~/ca.pem",
                                      L"/dev/stdin",
                                      L"/proc/self/environ",
                                      L"/etc/../tmp/x",
                                      L"/etc/./ca.pem"};
#endif
    for (const wchar_t* path : accepted) EXPECT_EQ(RefusedSettingPath(path), "") << WideToUtf8(path);
    for (const wchar_t* path : refused) EXPECT_NE(RefusedSettingPath(path), "") << WideToUtf8(path);
}
