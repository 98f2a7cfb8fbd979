/*
 * Exercises CRegistryStore, which keeps each hive as a text file in the export format, named after
 * the hive, inside the folder it is given. Its second argument says whether the machine is 64-bit,
 * which changes how ResolvePath redirects paths. The tests show that values written are read back
 * with names matched without case, that values of other types survive a rewrite, that damaged hive
 * files are refused and left byte for byte, and that deletion works on whole key names.
 */
#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

#include "platform/RegistryText.h"
#include "platform/TextConv.h"
#include "support/ScratchDir.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

// Builds the two value kinds the tests write; the field the type does not use is left empty or
// zero.
RegValue Text(const std::wstring& s) { return RegValue{RegType::String, s, 0}; }
RegValue Number(uint32_t n) { return RegValue{RegType::Dword, L"", n}; }

}  // namespace

TEST(RegistryStore, WritesTheExportFormatAndReadsItBack) {
    ScratchDir dir;
    CRegistryStore store(Utf8ToWide(dir.Path().string()), false);
    // The last argument lets SetValue create a missing key; without it an absent key gives
    // kErrorFileNotFound, as the rewrite test shows.
    ASSERT_EQ(store.SetValue(RegHive::CurrentUser, L"Software\\A", L"Path", 0, Text(L"C:\\x \"q\" \u4e2d"), true),
              kErrorSuccess);
    ASSERT_EQ(store.SetValue(RegHive::CurrentUser, L"Software\\A", L"Count", 0, Number(0x5cbf5), true), kErrorSuccess);
    // The file holds the header, a blank line, the key in brackets and one line per value, with
    // CRLF endings. Backslashes and quotes are escaped, U+4E2D is stored as its three UTF-8 bytes,
    // and the DWORD as eight lowercase hex digits, so 0x5cbf5 becomes 0005cbf5.
    EXPECT_EQ(ReadFile(dir / "HKEY_CURRENT_USER.reg"),
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n"
              "\"Path\"=\"C:\\\\x \\\"q\\\" \xE4\xB8\xAD\"\r\n\"Count\"=dword:0005cbf5\r\n");

    RegValue v;
    // The key path and value name differ in case from how they were written, and still match.
    ASSERT_EQ(store.QueryValue(RegHive::CurrentUser, L"software\\a", L"PATH", 0, v), kErrorSuccess);
    EXPECT_EQ(v.text, L"C:\\x \"q\" \u4e2d");
    ASSERT_EQ(store.QueryValue(RegHive::CurrentUser, L"Software\\A", L"Count", 0, v), kErrorSuccess);
    EXPECT_EQ(v.type, RegType::Dword);
    EXPECT_EQ(v.number, 0x5cbf5u);
    EXPECT_EQ(store.QueryValue(RegHive::CurrentUser, L"Software\\A", L"Missing", 0, v), kErrorFileNotFound);
    EXPECT_EQ(store.OpenKey(RegHive::CurrentUser, L"Software", 0), kErrorSuccess);  // a parent of a listed key
    // The folder holds no HKEY_LOCAL_MACHINE.reg, so that hive has no keys at all.
    EXPECT_EQ(store.OpenKey(RegHive::LocalMachine, L"Software", 0), kErrorFileNotFound);
}

TEST(RegistryStore, KeepsValuesOfOtherTypesThroughARewrite) {
    ScratchDir dir;
    WriteFile(dir / "HKEY_LOCAL_MACHINE.reg",
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\r\n"
              "\"Bin\"=hex:01,02,\\\r\n  03\r\n@=\"default\"\r\n");
    CRegistryStore store(Utf8ToWide(dir.Path().string()), false);
    ASSERT_EQ(store.SetValue(RegHive::LocalMachine, L"SOFTWARE\\K", L"New", 0, Number(1), false), kErrorSuccess);
    const std::string after = ReadFile(dir / "HKEY_LOCAL_MACHINE.reg");
    // The hex value with its continuation line and the default value "@" cannot be built through
    // RegValue, yet they reappear unchanged after the file is written again.
    EXPECT_NE(after.find("\"Bin\"=hex:01,02,\\\r\n  03\r\n"), std::string::npos);
    EXPECT_NE(after.find("@=\"default\""), std::string::npos);
    EXPECT_EQ(store.SetValue(RegHive::LocalMachine, L"SOFTWARE\\Absent", L"v", 0, Number(1), false),
              kErrorFileNotFound);
}

// A 32-bit program on a 64-bit machine: its default view and kKeyWow64_32Key go to WOW6432Node;
// on a 32-bit machine every flag leaves the path alone.
TEST(RegistryStore, ViewsFollowTheRedirectionOfA32BitProgram) {
    // Resolving reads no file, so a store on a folder that does not exist is enough. A path that
    // already holds WOW6432Node, in any case, is not redirected a second time, and neither SYSTEM
    // nor HKEY_CURRENT_USER\Software is redirected.
    struct Case {
        bool machine64;
        const wchar_t* path;
        unsigned flags;
        const wchar_t* resolved;
    };
    const Case cases[] = {
        {true, L"SOFTWARE\\X", 0, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\X"},
        {true, L"SOFTWARE\\X", kKeyWow64_32Key, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\X"},
        {true, L"SOFTWARE\\X", kKeyWow64_64Key, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\X"},
        {true, L"SOFTWARE\\WOW6432Node\\X", kKeyWow64_64Key, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\X"},
        {true, L"Software\\wow6432node\\X", 0, L"HKEY_LOCAL_MACHINE\\Software\\wow6432node\\X"},
        {true, L"SYSTEM\\X", 0, L"HKEY_LOCAL_MACHINE\\SYSTEM\\X"},
        {false, L"SOFTWARE\\X", kKeyWow64_32Key, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\X"},
        {false, L"SOFTWARE\\X", 0, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\X"},
    };
    for (const Case& c : cases) {
        CRegistryStore store(L"/nonexistent", c.machine64);
        EXPECT_EQ(store.ResolvePath(RegHive::LocalMachine, c.path, c.flags), c.resolved)
            << WideToUtf8(c.path) << " flags " << c.flags << " machine64 " << c.machine64;
    }
    CRegistryStore store(L"/nonexistent", true);
    EXPECT_EQ(store.ResolvePath(RegHive::CurrentUser, L"Software\\X", 0), L"HKEY_CURRENT_USER\\Software\\X");
}

TEST(RegistryStore, ABrokenHiveReadsAsNotFoundAndIsNeverOverwritten) {
    const std::string broken[] = {
        "",                                                                               // empty
        "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\r\n\"v\"=\"1\"\r\n",          // another format
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\r\n\"v\"=\"trunc",  // truncated
        "Windows Registry Editor Version 5.00\r\n\"v\"=\"before any key\"\r\n",
        "Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\r\n\"v\"=dword:xyz\r\n",
        std::string("\xFE\xFF\0W\0i", 6),  // UTF-16 big endian
    };
    for (const std::string& bytes : broken) {
        ScratchDir dir;
        WriteFile(dir / "HKEY_LOCAL_MACHINE.reg", bytes);
        CRegistryStore store(Utf8ToWide(dir.Path().string()), false);
        RegValue v;
        // Each damaged file makes reading, opening and writing fail alike, and the final check
        // proves the failed write left the bytes as they were.
        EXPECT_NE(store.QueryValue(RegHive::LocalMachine, L"SOFTWARE\\K", L"v", 0, v), kErrorSuccess);
        EXPECT_NE(store.OpenKey(RegHive::LocalMachine, L"SOFTWARE\\K", 0), kErrorSuccess);
        EXPECT_NE(store.SetValue(RegHive::LocalMachine, L"SOFTWARE\\K", L"w", 0, Number(1), true), kErrorSuccess);
        EXPECT_EQ(ReadFile(dir / "HKEY_LOCAL_MACHINE.reg"), bytes);
    }
}

TEST(RegistryStore, DeletesTreesAndValuesAndLeavesNoTemporaryFiles) {
    ScratchDir dir;
    CRegistryStore store(Utf8ToWide(dir.Path().string()), false);
    store.SetValue(RegHive::LocalMachine, L"SOFTWARE\\A\\B", L"v", 0, Number(1), true);
    store.SetValue(RegHive::LocalMachine, L"SOFTWARE\\AB", L"v", 0, Number(2), true);
    // SOFTWARE\AB shares its first characters with SOFTWARE\A but is not below it, so it survives
    // the tree deletion.
    EXPECT_EQ(store.DeleteTree(RegHive::LocalMachine, L"SOFTWARE\\A", 0), kErrorSuccess);
    EXPECT_EQ(store.OpenKey(RegHive::LocalMachine, L"SOFTWARE\\A\\B", 0), kErrorFileNotFound);
    EXPECT_EQ(store.OpenKey(RegHive::LocalMachine, L"SOFTWARE\\AB", 0), kErrorSuccess);
    EXPECT_EQ(store.DeleteValue(RegHive::LocalMachine, L"SOFTWARE\\AB", L"v", 0), kErrorSuccess);
    // Deleting a value that is already gone reports not found.
    EXPECT_EQ(store.DeleteValue(RegHive::LocalMachine, L"SOFTWARE\\AB", L"v", 0), kErrorFileNotFound);
    // After all these writes and deletes, no file with ".new." in its name may be left in the
    // folder.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().string().find(".new."), std::string::npos) << entry.path();
}
