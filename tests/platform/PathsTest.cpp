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
