/*
 * Answers where a user's folders lie on Linux: profile, installed programs, downloads, temporary,
 * state and runtime. The profile folder is the override given at construction or else the passwd
 * home of the real user, and the other folders are derived from it. The temporary folder is made
 * once per instance under m_mtxTemp and removed with all its contents when the instance is
 * destroyed.
 */
#include "platform/ShellFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/TextConv.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// Uses the real user id; the home must be absolute, and trailing slashes go, so "/home/a//" gives
// "/home/a" while "/" stays.
bool HomeFromPasswd(std::wstring& out) {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) != 0 || result == nullptr ||
        result->pw_dir == nullptr || result->pw_dir[0] != '/')
        return false;
    out = Utf8ToWideLenient(result->pw_dir);
    while (out.size() > 1 && out.back() == L'/') out.pop_back();
    return true;
}

// XDG_DOWNLOAD_DIR from ~/.config/user-dirs.dirs: "$HOME/..." or an absolute path.
bool XdgDownloadDir(const std::wstring& home, std::wstring& out) {
    std::string bytes;
    ReadFileBytes(ToPath(home + L"/.config/user-dirs.dirs"), bytes);
    std::istringstream in(bytes);
    std::string line;
    // Only the first XDG_DOWNLOAD_DIR line counts; with home "/home/a", "$HOME/Dl" gives
    // "/home/a/Dl", and any false result makes the caller use home plus "/Downloads".
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOWNLOAD_DIR=\"";
        if (line.rfind(key, 0) != 0) continue;
        const size_t close = line.find('"', key.size());
        if (close == std::string::npos) return false;
        std::string value = line.substr(key.size(), close - key.size());
        if (value.rfind("$HOME", 0) == 0)
            out = home + Utf8ToWideLenient(value.substr(5));
        else if (!value.empty() && value[0] == '/')
            out = Utf8ToWideLenient(value);
        else
            return false;
        while (out.size() > 1 && out.back() == L'/') out.pop_back();
        return out != home;  // "$HOME/" alone means the desktop has no download folder
    }
    return false;
}

}  // namespace

CLinuxShellFolders::CLinuxShellFolders(std::wstring profileOverride, std::wstring tempBase)
    : m_strProfileOverride(std::move(profileOverride)), m_strTempBase(std::move(tempBase)) {}

// Removes the temporary folder and everything in it; errors are ignored.
CLinuxShellFolders::~CLinuxShellFolders() {
    std::lock_guard<std::mutex> lock(m_mtxTemp);
    if (!m_strTemp.empty()) {
        std::error_code ec;
        fs::remove_all(ToPath(m_strTemp), ec);
    }
}

bool CLinuxShellFolders::ProfileFolder(std::wstring& out) {
    if (!m_strProfileOverride.empty()) {
        out = m_strProfileOverride;
        return true;
    }
    return HomeFromPasswd(out);
}

bool CLinuxShellFolders::ProgramsFolder(std::wstring& out) {
    // Root without an override installs under /opt; everyone else installs under the profile
    // folder.
    if (::geteuid() == 0 && m_strProfileOverride.empty()) {
        out = L"/opt";
        return true;
    }
    std::wstring home;
    if (!ProfileFolder(home)) return false;
    out = home + L"/.local/opt";
    return true;
}

bool CLinuxShellFolders::DownloadsFolder(std::wstring& out) {
    std::wstring home;
    if (!ProfileFolder(home)) return false;
    if (!XdgDownloadDir(home, out)) out = home + L"/Downloads";
    return true;
}

bool CLinuxShellFolders::TempFolder(std::wstring& out) {
    std::lock_guard<std::mutex> lock(m_mtxTemp);
    // Made on the first call and reused after; if mkdtemp fails nothing is kept, so the next call
    // tries again.
    if (m_strTemp.empty()) {
        std::string pattern = WideToUtf8(m_strTempBase) + "/vantorel-movelo-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return false;  // mkdtemp makes it 0700
        m_strTemp = Utf8ToWideLenient(pattern);
    }
    out = m_strTemp;
    return true;
}

bool CLinuxShellFolders::StateFolder(std::wstring& out) {
    std::wstring home;
    if (!ProfileFolder(home)) return false;
    out = home + L"/.local/state/vantorel-movelo";
    return true;
}

bool CLinuxShellFolders::RuntimeFolder(std::wstring& out) {
    const std::string run = "/run/user/" + std::to_string(::getuid());
    struct stat st {};
    // The runtime folder is used only without an override and when it is a directory of the real
    // user with no group or other rights.
    if (m_strProfileOverride.empty() && ::stat(run.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::getuid() && (st.st_mode & 077) == 0) {
        out = Utf8ToWideLenient(run);
        return true;
    }
    if (!StateFolder(out)) return false;
    std::error_code ec;
    fs::create_directories(ToPath(out), ec);
    // True when the folder was made or already exists as a directory.
    return !ec || fs::is_directory(ToPath(out));
}

}  // namespace platform
