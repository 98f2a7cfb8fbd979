// The path rules, with the expectations of the platform the test runs on: Windows reads drive
// letters, network paths and both separators; Linux reads "/" alone.
#include <gtest/gtest.h>

#include "platform/Paths.h"
#include "platform/TextConv.h"

using namespace platform;

TEST(Paths, WhatCountsAsAFullPath) {
    struct Case {
        const wchar_t* path;
        bool windows;
        bool linux;
    } cases[] = {
        {L"/opt/Vantorel Movelo", false, true},
        {L"C:\\Program Files (x86)\\Vantorel Movelo", true, false},
        {L"c:/Users/J\u00fcrgen", true, false},
        {L"\\\\server\\share\\folder", true, false},
        {L"C:", false, false},        // the current folder of drive C
        {L"C:folder", false, false},  // relative to it
        {L"\\folder", false, false},  // relative to the current drive
        {L"1:\\folder", false, false},
        {L"\\\\\\folder", false, false},
        {L"folder\\sub", false, false},
        {L"~/Downloads", false, false},
        {L"", false, false},
    };
    for (const Case& c : cases) {
#ifdef _WIN32
        EXPECT_EQ(IsAbsolutePath(c.path), c.windows) << c.path;
#else
        EXPECT_EQ(IsAbsolutePath(c.path), c.linux) << c.path;
#endif
    }
}

TEST(Paths, FileNamesAndSeparators) {
#ifdef _WIN32
    EXPECT_EQ(FileNameOfPath(L"C:\\Users\\x\\Downloads\\MoveloSetup.exe"), L"MoveloSetup.exe");
    EXPECT_EQ(FileNameOfPath(L"C:/Users/x/MoveloSetup.exe"), L"MoveloSetup.exe");
    EXPECT_EQ(WithTrailingSeparator(std::wstring(L"C:\\x")), L"C:\\x\\");
    EXPECT_EQ(WithTrailingSeparator(std::wstring(L"C:/x/")), L"C:/x/");
#else
    EXPECT_EQ(FileNameOfPath(L"/home/x/Downloads/MoveloSetup.exe"), L"MoveloSetup.exe");
    EXPECT_EQ(FileNameOfPath(L"/home/x/a\\b.exe"), L"a\\b.exe") << "a backslash is part of a Linux name";
    EXPECT_EQ(WithTrailingSeparator(std::wstring(L"/x")), L"/x/");
#endif
    EXPECT_EQ(WithTrailingSeparator(std::wstring()), L"");
    // Addresses use "/" everywhere; the name ends before a query and is at most 255 characters.
    EXPECT_EQ(FileNameOfUrl("https://host/a/MoveloSetup.exe?x=1"), "MoveloSetup.exe");
    EXPECT_EQ(FileNameOfUrl("https://host/a\\b.exe"), "a\\b.exe");
    EXPECT_EQ(FileNameOfUrl("https://host/" + std::string(300, 'n')).size(), 255u);
}

TEST(Paths, SameFileNameComparesAsTheFileSystemsDo) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool windows;  // Windows file systems ignore case, also beyond ASCII
        bool linux;    // Linux compares the text
    };
    const Case cases[] = {
        {L"Vantorel Movelo", L"Vantorel Movelo", true, true},
        {L"Vantorel Movelo", L"VANTOREL movelo", true, false},
        {L"Jürgen Ångström", L"JÜRGEN ÅNGSTRÖM", true, false},
        {L"Vantorel Movelo", L"Vantorel Movelo ", false, false},
        {L"straße", L"STRASSE", false, false},  // one name per character: no folding of ß to SS
        {L"", L"", true, true},
    };
    for (const Case& c : cases) {
#ifdef _WIN32
        const bool expected = c.windows;
#else
        const bool expected = c.linux;
#endif
        EXPECT_EQ(SameFileName(c.a, c.b), expected) << WideToUtf8(c.a) << " / " << WideToUtf8(c.b);
    }
}

// Names from an update server's addresses: a plain file name is stored under its own name; every
// other form is refused on both platforms, whatever this one's own rules would make of it.
TEST(Paths, DownloadNamesFromTheServerMustBePlainFileNames) {
    const std::string longest = std::string(251, 'a') + ".exe";  // 255: still a name
    // 86 characters of three bytes each: 86 UTF-16 units, but 258 bytes of UTF-8.
    std::string wideName;
    for (int i = 0; i < 86; ++i) wideName += "\xe6\x97\xa5";
    const std::wstring refused;
    const std::pair<std::string, std::wstring> cases[] = {
        {"https://h/a/MoveloSetup.exe", L"MoveloSetup.exe"},
        {"https://h/a/MoveloSetup.exe?MoveloSetup&x=1", L"MoveloSetup.exe"},
        {"https://h/a/%2e%2e%5cx.exe?MoveloSetup", L"%2e%2e%5cx.exe"},  // stored as it stands, inside
        {"https://h/a/J\xc3\xbcrgen \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80.exe",
         L"J\u00fcrgen \u65e5\u672c \U0001F600.exe"},
        {"https://h/a/" + longest, std::wstring(251, L'a') + L".exe"},
        {"https://h/a/..\\..\\..\\Windows\\System32\\x.dll?MoveloSetup", refused},
        {"https://h/a/..\\x.exe", refused},
        {"https://h/a/C:x.exe", refused},
        {"https://h/a/MoveloSetup.exe:evil.exe", refused},  // an alternate data stream
        {"https://h/a/MoveloSetup.exe::$DATA", refused},
        {"https://h/a/..", refused},
        {"https://h/a/.", refused},
        {"https://h/a/", refused},
        {"https://h/a/?MoveloSetup", refused},
        {"https://h/a/x.exe.", refused},
        {"https://h/a/x.exe ", refused},
        {"https://h/a/CON", refused},
        {"https://h/a/nul.exe", refused},
        {"https://h/a/Com1.MoveloSetup.exe", refused},
        {"https://h/a/LPT9 .exe", refused},
        {"https://h/a/COM\xc2\xb9.exe", refused},
        {"https://h/a/CONOUT$", refused},
        {"https://h/a/a*b.exe", refused},
        {"https://h/a/a\"b.exe", refused},
        {"https://h/a/a<b>.exe", refused},
        {"https://h/a/a|b.exe", refused},
        {"https://h/a/a\tb.exe", refused},
        {"https://h/a/a\x7f"
         "b.exe",
         refused},
        {"https://h/a/a\xff.exe", refused},  // not UTF-8
        {"https://h/a/" + std::string(256, 'a'), refused},
        {"https://h/a/" + wideName, refused},
    };
    for (const auto& [url, stored] : cases) {
        std::wstring name;
        std::string why;
        const bool plain = DownloadFileNameOfUrl(url, name, why);
        if (!stored.empty()) {
            EXPECT_TRUE(plain) << url << ": " << why;
            EXPECT_EQ(name, stored) << url;
        } else {
            EXPECT_FALSE(plain) << url << " gave " << WideToUtf8(name);
            EXPECT_FALSE(why.empty()) << url;
        }
    }
}

TEST(Paths, DeviceNamesInAnyCaseAndWithAnyExtension) {
    for (const wchar_t* name : {L"CON", L"con", L"Prn.txt", L"AUX.tar.gz", L"NUL ", L"nul. .x", L"COM0",
                                L"com9", L"LPT1", L"LPT\u00b3", L"CONIN$", L"clock$"})
        EXPECT_TRUE(IsDeviceName(name)) << WideToUtf8(name);
    for (const wchar_t* name :
         {L"CONSOLE", L"xCON", L"COM", L"COM10", L"LPTA", L"NULL.txt", L".CON", L"MoveloSetup.exe"})
        EXPECT_FALSE(IsDeviceName(name)) << WideToUtf8(name);
}
