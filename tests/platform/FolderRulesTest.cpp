// The install folder's rules, with the expectations of the platform the test runs on: each case
// names what Windows and what Linux answer, so both answers stay in view on either build.
#include <gtest/gtest.h>

#include "platform/FolderRules.h"
#include "platform/Paths.h"
#include "platform/TextConv.h"

using namespace platform;

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

template <class T>
const T& OnThisSystem(const T& windows, const T& linux) {
    return kWindows ? windows : linux;
}

}  // namespace

TEST(FolderRules, TheFallbackFolderAndTheExampleAreFullPathsOfThisSystem) {
    EXPECT_EQ(FallbackInstallFolder(), OnThisSystem<std::wstring>(L"C:\\Program Files (x86)", L"/opt"));
    EXPECT_EQ(FullPathExample(), OnThisSystem<std::wstring>(L"C:\\Program Files", L"/opt"));
    // Whatever the texts, the installer must accept them as typed folders.
    EXPECT_TRUE(IsAbsolutePath(FallbackInstallFolder()));
    EXPECT_TRUE(IsAbsolutePath(FullPathExample()));
}

TEST(FolderRules, SeparatorsAreWrittenTheWayThisSystemWritesThem) {
    struct Case {
        const wchar_t* path;
        const wchar_t* windows;
        const wchar_t* linux;
    } cases[] = {
        {L"/Vantorel Movelo", L"\\Vantorel Movelo", L"/Vantorel Movelo"},
        {L"bin/app\\Setup.exe", L"bin\\app\\Setup.exe", L"bin/app\\Setup.exe"},  // "\" is a name's on Linux
        {L"C:/Program Files/", L"C:\\Program Files\\", L"C:/Program Files/"},
        {L"\\\\server/share", L"\\\\server\\share", L"\\\\server/share"},
        {L"", L"", L""},
        {L"J\u00fcrgen", L"J\u00fcrgen", L"J\u00fcrgen"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithNativeSeparators(c.path), OnThisSystem<std::wstring>(c.windows, c.linux))
            << WideToUtf8(c.path);
    }
}

TEST(FolderRules, OnlyADrivesRootKeepsItsTrailingSeparator) {
    struct Case {
        const wchar_t* folder;
        bool windows;
    } cases[] = {
        {L"C:\\", true},
        {L"d:/", true},
        {L"C:", false},  // the drive's current folder: there is no separator to keep
        {L"C:\\Program Files\\", false},
        {L"\\\\server\\share\\", false},
        {L"/", false},
        {L"/opt/", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeepsTrailingSeparator(c.folder), kWindows && c.windows) << WideToUtf8(c.folder);
    }
}
