/*
 * Checks CLinuxShellFolders: the temporary folder it makes is private, reused and removed together
 * with the object, and the downloads folder comes from the XDG user-dirs file under the given
 * home.
 */
#include "platform/ShellFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/TextConv.h"
#include "support/ScratchDir.h"

using namespace platform;
using testsupport::ScratchDir;
using testsupport::WriteFile;

TEST(ShellFolders, TemporaryFolderIsPrivateMadeOnceAndRemovedAfterwards) {
    ScratchDir dir;
    std::string made;
    {
        CLinuxShellFolders folders(Utf8ToWide((dir / "home").string()), Utf8ToWide(dir.Path().string()));
        std::wstring first, second;
        ASSERT_TRUE(folders.TempFolder(first));
        ASSERT_TRUE(folders.TempFolder(second));
        EXPECT_EQ(first, second);
        made = WideToUtf8(first);
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        // Only the owner may read, write or enter the folder: mode 0700.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // A file is left inside, so removal must also clear a folder that is not empty.
        WriteFile(std::filesystem::path(made) / "installFile.ini", "x");
    }
    EXPECT_FALSE(std::filesystem::exists(made));
}

TEST(ShellFolders, DownloadsFolderFollowsTheDesktopSetting) {
    struct Case {
        const char* userDirs;  // nullptr: no file
        const char* expected;  // relative to home
    };
    // Only an XDG_DOWNLOAD_DIR entry below $HOME is taken; a missing file, another key, $HOME
    // itself or a relative path all fall back to ~/Downloads.
    const Case cases[] = {
        {nullptr, "/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n", "/Telechargements"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"relative\"\n", "/Downloads"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        if (c.userDirs) WriteFile(dir / "home/.config/user-dirs.dirs", c.userDirs);
        CLinuxShellFolders folders(Utf8ToWide((dir / "home").string()));
        std::wstring downloads;
        ASSERT_TRUE(folders.DownloadsFolder(downloads));
        EXPECT_EQ(WideToUtf8(downloads), (dir / "home").string() + c.expected) << (c.userDirs ? c.userDirs : "none");
    }
}
