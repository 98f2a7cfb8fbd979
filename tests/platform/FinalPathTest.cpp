// Where files really lie, on real folders with real links: a junction (Windows) or symbolic link
// put on a folder or on a file's name steers no create, write or delete of ours out of the folder
// meant, and the target outside stays untouched. Under Wine, which can make neither junctions nor
// symbolic links (FSCTL_SET_REPARSE_POINT answers ERROR_NOT_SUPPORTED, CreateSymbolicLinkW makes
// nothing), the link is a host symbolic link made by the host's ln, which Wine resolves as Windows
// resolves a junction.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <winioctl.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/FinalPath.h"
#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "support/ScratchDir.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
bool MakeJunction(const fs::path& link, const fs::path& target) {
    if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
    HANDLE dir = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (dir == INVALID_HANDLE_VALUE) return false;
    // REPARSE_DATA_BUFFER's mount point form: substitute name, then an empty print name.
    const std::wstring substitute = L"\\??\\" + target.wstring();
    std::string buffer(8 + 8 + (substitute.size() + 2) * sizeof(wchar_t), '\0');
    auto put16 = [&](size_t at, size_t value) {
        buffer[at] = static_cast<char>(value & 0xFF);
        buffer[at + 1] = static_cast<char>(value >> 8);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, 4);
    put16(4, buffer.size() - 8);
    put16(8, 0);
    put16(10, substitute.size() * sizeof(wchar_t));
    put16(12, (substitute.size() + 1) * sizeof(wchar_t));
    put16(14, 0);
    std::memcpy(buffer.data() + 16, substitute.c_str(), substitute.size() * sizeof(wchar_t));
    DWORD got = 0;
    const BOOL made = ::DeviceIoControl(dir, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                        static_cast<DWORD>(buffer.size()), nullptr, 0, &got, nullptr);
    ::CloseHandle(dir);
    if (!made) ::RemoveDirectoryW(link.c_str());
    return made != FALSE;
}

// Wine only: runs a host program on host paths (Wine's own names of the given paths).
bool RunHostCommand(const wchar_t* program, const std::wstring& options, const std::vector<fs::path>& paths) {
    using UnixNameFn = char*(CDECL*)(const wchar_t*);
    auto unixName = reinterpret_cast<UnixNameFn>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr) return false;
    std::wstring line = program + options;
    for (const fs::path& path : paths) {
        char* name = unixName(path.c_str());
        const std::string text = name != nullptr ? name : "";
        ::HeapFree(::GetProcessHeap(), 0, name);
        if (text.empty()) return false;
        line += L" \"" + fs::path(text).wstring() + L"\"";
    }
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION process{};
    const std::wstring image = std::wstring(L"Z:") + program;
    if (!::CreateProcessW(image.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return false;
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    return true;
}

// A host program tells Wine neither its end nor its exit code: the result itself says.
bool WaitUntil(const fs::path& path, bool present) {
    for (int i = 0; i < 200; ++i) {
        if ((::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) == present) return true;
        ::Sleep(25);
    }
    return false;
}

bool MakeHostLink(const fs::path& link, const fs::path& target) {
    return RunHostCommand(L"/bin/ln", L" -s", {target, link}) && WaitUntil(link, true);
}

bool IsReparsePoint(const fs::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A link at `link` to the folder or file `target`: a junction for a folder where the system makes
// one, a symbolic link for a file (an elevated process may make one), else Wine's host link.
bool MakeLink(const fs::path& link, const fs::path& target) {
    if (fs::is_directory(target)
            ? MakeJunction(link, target)
            : ::CreateSymbolicLinkW(link.c_str(), target.c_str(), 0) && IsReparsePoint(link))
        return true;
    return MakeHostLink(link, target);
}
void RemoveLink(const fs::path& link) {
    if (IsReparsePoint(link)) {
        if (!::RemoveDirectoryW(link.c_str())) ::DeleteFileW(link.c_str());
    } else if (RunHostCommand(L"/bin/rm", L" -f", {link})) {
        WaitUntil(link, false);
    }
}
bool CrossesBoundary() {
    return true;  // the installer runs elevated
}
#else
bool MakeLink(const fs::path& link, const fs::path& target) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
}
void RemoveLink(const fs::path& link) {
    ::unlink(link.c_str());
}
bool CrossesBoundary() {
    return ::geteuid() == 0;  // a user's own links are the user's business
}
#endif

// A folder of the user's (`inside`), a folder elsewhere (`outside`, the link's target) with a file
// that must survive, and a link `inside/linked` to `outside`.
class FinalPath : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Inside());
        WriteFile(Outside() / "victim.txt", "keep me");
        if (!Link(Linked(), Outside())) GTEST_SKIP() << "this system makes no folder links";
    }
    // The links go first: a folder removal that took a host link for a folder would go through it.
    void TearDown() override {
        for (auto it = m_vecLinks.rbegin(); it != m_vecLinks.rend(); ++it) RemoveLink(*it);
    }
    bool Link(const fs::path& link, const fs::path& target) {
        if (!MakeLink(link, target)) return false;
        m_vecLinks.push_back(link);
        return true;
    }
    fs::path Inside() const { return m_dir / "inside"; }
    fs::path Outside() const { return m_dir / "outside"; }
    fs::path Linked() const { return Inside() / "linked"; }
    size_t OutsideEntries() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Outside())) ++n;
        return n;
    }

    ScratchDir m_dir;
    std::vector<fs::path> m_vecLinks;
};

}  // namespace

TEST_F(FinalPath, AFileInAPlainFolderIsFoundThereAndDeletedThroughItsHandle) {
    const std::wstring inside = FromPath(Inside());
    EXPECT_FALSE(CheckedFolderPath(inside).empty());
    const std::wstring file = FromPath(Inside() / "part.1");
    const int fd = OpenFileIn(file, inside, FileMode::Write);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(OpenFileLiesIn(fd, inside));
    EXPECT_FALSE(OpenFileLiesIn(fd, FromPath(m_dir.Path()))) << "only directly in the folder";
    EXPECT_TRUE(SameFileName(FolderOfPath(FinalPathOfOpenFile(fd)), CheckedFolderPath(inside)));
    ::close(fd);

    EXPECT_FALSE(RemoveFileIn(file, FromPath(Outside()))) << "not in that folder";
    EXPECT_TRUE(fs::exists(ToPath(file)));
    EXPECT_TRUE(RemoveFileIn(file, inside));
    EXPECT_FALSE(fs::exists(ToPath(file)));
    EXPECT_FALSE(RemoveFileIn(file, inside)) << "already gone";
}

TEST_F(FinalPath, ALinkOnTheFolderRefusesCreatesWritesAndDeletesAndLeavesTheTargetAlone) {
    const std::wstring linked = FromPath(Linked());
    if (!CrossesBoundary()) {
        EXPECT_FALSE(CheckedFolderPath(linked).empty()) << "a user's own link is followed";
        return;
    }
    EXPECT_TRUE(CheckedFolderPath(linked).empty());
    for (const FileMode mode :
         {FileMode::CreateNew, FileMode::Write, FileMode::Append, FileMode::ReadWrite}) {
        errno = 0;
        EXPECT_EQ(OpenFileIn(FromPath(Linked() / "made.txt"), linked, mode), -1);
        EXPECT_EQ(errno, ELOOP);
    }
    // An existing file of the target, reached through the link: neither emptied nor deleted.
    EXPECT_EQ(OpenFileIn(FromPath(Linked() / "victim.txt"), linked, FileMode::Write), -1);
    EXPECT_EQ(OpenFileIn(FromPath(Linked() / "victim.txt"), linked, FileMode::Read), -1);
    EXPECT_FALSE(RemoveFileIn(FromPath(Linked() / "victim.txt"), linked));
    EXPECT_FALSE(MakeCheckedFolder(FromPath(Linked() / "logs")));
    EXPECT_EQ(ReadFile(Outside() / "victim.txt"), "keep me");
    EXPECT_EQ(OutsideEntries(), 1u) << "nothing was made in the target";
}

TEST_F(FinalPath, ALinkAtTheFileNameIsNeitherFollowedNorDeleted) {
    const std::wstring inside = FromPath(Inside());
    const fs::path name = Inside() / "setup.exe";
    if (!Link(name, Outside() / "victim.txt")) GTEST_SKIP() << "this system makes no file links";
    EXPECT_FALSE(RemoveFileIn(FromPath(name), inside));
    EXPECT_EQ(OpenFileIn(FromPath(name), inside, FileMode::Write), -1);
    EXPECT_EQ(OpenFileIn(FromPath(name), inside, FileMode::Append), -1);
    EXPECT_EQ(ReadFile(Outside() / "victim.txt"), "keep me");
}

TEST_F(FinalPath, TheLogRefusesALinkedFolderAndDeletesOnlyItsOwnOldLogs) {
    if (!CrossesBoundary()) GTEST_SKIP() << "no boundary to guard when not root";
    CInstallLog log;
    EXPECT_FALSE(log.Open(FromPath(Linked())));
    EXPECT_FALSE(log.Open(FromPath(Linked() / "logs")));
    EXPECT_EQ(OutsideEntries(), 1u);

    // Old logs are deleted only when they are files in the log folder: a link named as an old log
    // is left, and so is its target.
    const fs::path logs = Inside() / "logs";
    fs::create_directories(logs);
    ASSERT_TRUE(Link(logs / "install-20000101-000000.log", Outside() / "victim.txt"));
    WriteFile(logs / "install-20000101-000001.log", "old");
    ASSERT_TRUE(log.Open(FromPath(logs), 1));
    EXPECT_FALSE(fs::exists(logs / "install-20000101-000001.log"));
    EXPECT_EQ(ReadFile(Outside() / "victim.txt"), "keep me");
    log.Close();
}
