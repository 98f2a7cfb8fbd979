// The Linux desktop opener: what it hands to a stand-in xdg-open on PATH, and who the started
// programs run as when the installer runs as root on someone's behalf.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ShellOpen.h"
#include "platform/TextConv.h"
#include "platform/WebAddress.h"
#include "support/RecordingShellOpen.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

constexpr int kShowNormal = 1;
constexpr int kShow = 5;

// Turns a filesystem path into the wide text the opener takes, by way of UTF-8.
std::wstring W(const fs::path& path) {
    return platform::Utf8ToWide(path.string());
}

using COpenerInPlace = testsupport::CShellOpenerInPlace;

// Sets environment variables for one test and puts the old values back.
class CEnvironment {
public:
    ~CEnvironment() {
        // Puts back the values saved by Set; a variable that was unset before the test is unset
        // again.
        for (const auto& [name, value] : m_mapSaved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const char* value) {
        // Only the first Set of a name saves its value, so the value from before the test is the
        // one put back, however often the test changes it.
        if (m_mapSaved.count(name) == 0) {
            const char* old = std::getenv(name.c_str());
            m_mapSaved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value != nullptr)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    // The original value of each variable touched, or nullopt where it was unset.
    std::map<std::string, std::optional<std::string>> m_mapSaved;
};

// Waits until a detached program has written its file (which it renames into place whole).
std::map<std::string, std::string> WaitForRecord(const fs::path& file) {
    // Polls every 10 ms, up to 3000 times (30 s); the writer renames the finished file into place,
    // so once the file exists it is complete.
    for (int i = 0; i < 3000 && !fs::exists(file); ++i) std::this_thread::sleep_for(10ms);
    std::map<std::string, std::string> values;
    std::istringstream in(ReadFile(file));
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        // Each line is split at its first '='; repeated arg lines are joined with '|', so a call
        // given the arguments a and b reads "a|b".
        values[name] += (values.count(name) != 0 && name == "arg" ? "|" : "") + line.substr(eq + 1);
    }
    return values;
}

uid_t UnusedUid() {
    // Counts up from its starting value until getpwuid finds no account, giving a numeric id that
    // names no account.
    uid_t uid = 3999999;
    while (::getpwuid(uid) != nullptr) ++uid;
    return uid;
}

// --- The desktop opener -----------------------------------------------------------------------

// A stand-in xdg-open first on PATH, in a folder anyone may write, recording its user and
// arguments in "record" beside it.
class CDesktopOpener : public ::testing::Test {
protected:
    void SetUp() override {
        fs::permissions(m_dir.Path(), fs::perms::all);
        m_bin = m_dir / "bin";
        WriteFile(m_bin / "xdg-open",
                  "#!/bin/sh\n"
                  "d=$(dirname \"$0\")\n"
                  "{ echo \"uid=$(id -u)\"; echo \"HOME=$HOME\"; for a in \"$@\"; do printf 'arg=%s\\n' "
                  "\"$a\"; done; }"
                  " > \"$d/record.part\" && mv \"$d/record.part\" \"$d/record\"\n");
        fs::permissions(m_bin, fs::perms::all);
        fs::permissions(m_bin / "xdg-open", fs::perms::owner_all | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
        const char* path = std::getenv("PATH");
        // Put first on PATH so this xdg-open is found before any other; "/usr/bin:/bin" is used
        // when PATH is unset.
        m_env.Set("PATH", (m_bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str());
        m_env.Set("SUDO_UID", nullptr);
        m_env.Set("PKEXEC_UID", nullptr);
    }

    fs::path Record() const { return m_bin / "record"; }

    ScratchDir m_dir;
    fs::path m_bin;
    CEnvironment m_env;
    CDesktopShellOpen m_opener;
};

TEST_F(CDesktopOpener, AnAddressIsTheOnlyArgumentOfXdgOpen) {
    const std::wstring address = L"https://host.example/a?x=$(touch${IFS}pwned)&y=`id`;z|w'\"<>-";
    EXPECT_TRUE(m_opener.OpenAddress(address, kShowNormal));
    const auto record = WaitForRecord(Record());
    // In RFC 3986's characters: what a handler could read its own way is percent-encoded.
    EXPECT_EQ(record.at("arg"),
              "https://host.example/a?x=$(touch$%7BIFS%7Dpwned)&y=%60id%60;z%7Cw'%22%3C%3E-");
    EXPECT_EQ(record.at("uid"), std::to_string(::getuid()));
    // No pwned file in bin or in the working folder shows that the $(...) and backquote parts were
    // never run by a shell.
    EXPECT_FALSE(fs::exists(m_bin / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(CDesktopOpener, AFolderIsTheOnlyArgumentOfXdgOpenAndNothingElseIsOpenedAsOne) {
    const fs::path folder = m_dir / "logs $(touch pwned); `id`";
    fs::create_directories(folder);
    WriteFile(m_dir / "file.log", "x");
    const std::wstring refused[] = {W(m_dir / "file.log"), W(m_dir / "missing"), L"logs", L"-x", L""};
    for (const std::wstring& target : refused) {
        SCOPED_TRACE(platform::WideToUtf8(target));
        EXPECT_FALSE(OpenLocalFolder(target, kShowNormal));
    }
    EXPECT_FALSE(fs::exists(Record()));
    EXPECT_TRUE(OpenLocalFolder(W(folder), kShowNormal));
    const auto record = WaitForRecord(Record());
    // The folder's name, shell syntax included, arrives unchanged as the only argument.
    EXPECT_EQ(record.at("arg"), folder.string());
    EXPECT_FALSE(fs::exists(m_bin / "pwned"));
    EXPECT_FALSE(fs::exists(folder / "pwned"));
}

TEST_F(CDesktopOpener, NeitherAPathNorAnyOtherAddressReachesXdgOpenOrRuns) {
    // An executable file: the old opener ran it.
    const fs::path program = m_dir / "program";
    WriteFile(program, "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n");
    fs::permissions(program, fs::perms::owner_all);
    const std::wstring targets[] = {W(program), L"file://" + W(program), L"-x", L"javascript:alert(1)", L""};
    for (const std::wstring& target : targets) {
        SCOPED_TRACE(platform::WideToUtf8(target));
        EXPECT_FALSE(m_opener.OpenAddress(target, kShowNormal));
    }
    EXPECT_FALSE(m_opener.StartProgram(L"program", W(m_dir.Path()), kShow));
    EXPECT_TRUE(m_opener.OpenAddress(L"https://host.example/", kShowNormal));
    EXPECT_EQ(WaitForRecord(Record()).at("arg"), "https://host.example/");
    // The script would have created "ran", so its absence shows that none of the refused calls ran
    // it.
    EXPECT_FALSE(fs::exists(m_dir / "ran"));
}

// --- Who the programs run as ------------------------------------------------------------------

// Runs as root with a stand-in invoking user: the unprivileged account "nobody".
class CAsInvokingUser : public CDesktopOpener {
protected:
    void SetUp() override {
        // Starting programs as another account needs root; without root or a "nobody" account the
        // tests are skipped.
        if (::geteuid() != 0) GTEST_SKIP() << "needs root";
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) GTEST_SKIP() << "no account \"nobody\"";
        m_nUid = nobody->pw_uid;
        m_nGid = nobody->pw_gid;
        m_strHome = nobody->pw_dir;
        // The base SetUp runs only after the skip checks, so a skipped test changes no
        // environment.
        CDesktopOpener::SetUp();
        // The product folder is the account's to write in, for the marker's record.
        m_product = m_dir / "Vantorel Movelo";
        fs::create_directories(m_product);
        fs::permissions(m_product, fs::perms::all);
        // MOVELO_PEER_IDENTITY names a program given by the build; copied here as MoveloApp.exe,
        // it writes the identity.txt beside itself that StartProduct reads.
        fs::copy_file(MOVELO_PEER_IDENTITY, m_product / "MoveloApp.exe");
        m_runtime = m_dir / "runtime";
        fs::create_directories(m_runtime);
        // The runtime folder belongs to the account, as its own XDG_RUNTIME_DIR would.
        ASSERT_EQ(::chown(m_runtime.c_str(), m_nUid, m_nGid), 0);
        m_env.Set("DISPLAY", ":71");
        m_env.Set("WAYLAND_DISPLAY", "wayland-7");
        m_env.Set("XAUTHORITY", "/tmp/xauth-test");
        m_env.Set("XDG_RUNTIME_DIR", m_runtime.c_str());
        // HOME=/root and MOVELO_TEST_PRIVATE mark root's environment, so the checks can tell
        // whether it reached the started program.
        m_env.Set("HOME", "/root");
        m_env.Set("MOVELO_TEST_PRIVATE", "root's");
    }

    std::map<std::string, std::string> StartProduct(bool& started) {
        std::error_code ec;
        // Removes the previous case's record first, so an old file cannot end the wait; a refused
        // start returns an empty map without waiting.
        fs::remove(m_product / "identity.txt", ec);
        started = StartInstalledProgram(W(m_product / "MoveloApp.exe"), W(m_product), kShow);
        if (!started) return {};
        return WaitForRecord(m_product / "identity.txt");
    }

    uid_t m_nUid = 0;
    gid_t m_nGid = 0;
    std::string m_strHome;
    fs::path m_product;
    fs::path m_runtime;
};

TEST_F(CAsInvokingUser, TheProductStartsAsTheInvokingUserWithItsGroupsHomeAndDisplay) {
    COpenerInPlace inPlace(std::make_shared<CDesktopShellOpen>());
    const std::string uid = std::to_string(m_nUid);
    const std::string gid = std::to_string(m_nGid);
    struct Case {
        const char* label;
        const char* sudoUid;
        const char* sudoGid;
        const char* pkexecUid;
        bool started;
        bool asUser;
    };
    // A root invoker gives a program running as root with root's environment. A sudo or pkexec uid
    // of an account gives one running as that account with its own group, even when SUDO_GID names
    // group 0. An id that is not a plain non-negative number starts nothing.
    const Case cases[] = {
        {"root itself", nullptr, nullptr, nullptr, true, false},
        {"root through sudo by root", "0", "0", nullptr, true, false},
        {"sudo", uid.c_str(), gid.c_str(), nullptr, true, true},
        {"sudo, group root asked for", uid.c_str(), "0", nullptr, true, true},
        {"pkexec", nullptr, nullptr, uid.c_str(), true, true},
        {"sudo with a broken id", "65534x", gid.c_str(), nullptr, false, false},
        {"pkexec with a negative id", nullptr, nullptr, "-1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_env.Set("SUDO_UID", c.sudoUid);
        m_env.Set("SUDO_GID", c.sudoGid);
        m_env.Set("PKEXEC_UID", c.pkexecUid);
        bool started = false;
        const auto record = StartProduct(started);
        ASSERT_EQ(started, c.started);
        if (!started) continue;
        ASSERT_FALSE(record.empty());
        // The working folder, the program path as argv0 and the display variables are passed on in
        // every started case.
        EXPECT_EQ(record.at("cwd"), m_product.string());
        EXPECT_EQ(record.at("argv0"), (m_product / "MoveloApp.exe").string());
        EXPECT_EQ(record.at("DISPLAY"), ":71");
        EXPECT_EQ(record.at("WAYLAND_DISPLAY"), "wayland-7");
        EXPECT_EQ(record.at("XAUTHORITY"), "/tmp/xauth-test");
        EXPECT_EQ(record.at("XDG_RUNTIME_DIR"), m_runtime.string());
        if (!c.asUser) {
            EXPECT_EQ(record.at("uid"), "0");
            EXPECT_EQ(record.at("HOME"), "/root");
            EXPECT_EQ(record.at("MOVELO_TEST_PRIVATE"), "root's") << "our environment, unchanged";
            continue;
        }
        for (const char* id : {"uid", "euid"}) EXPECT_EQ(record.at(id), uid) << id;
        for (const char* id : {"gid", "egid"}) EXPECT_EQ(record.at(id), gid) << id;
        // Commas around the list and the id match whole entries only, so a gid of 65534 is not
        // found inside 165534.
        const std::string groups = "," + record.at("groups") + ",";
        EXPECT_NE(groups.find("," + gid + ","), std::string::npos) << groups;
        EXPECT_EQ(groups.find(",0,"), std::string::npos) << "none of root's groups: " << groups;
        EXPECT_EQ(record.at("HOME"), m_strHome);
        EXPECT_EQ(record.at("USER"), "nobody");
        EXPECT_EQ(record.at("LOGNAME"), "nobody");
        // The record shows "-" for this variable, which the check takes as it being absent.
        EXPECT_EQ(record.at("MOVELO_TEST_PRIVATE"), "-") << "nothing else of root's environment";
    }
}

TEST_F(CAsInvokingUser, TheBrowserStartsAsTheInvokingUserOrNotAtAll) {
    m_env.Set("SUDO_UID", std::to_string(m_nUid).c_str());
    EXPECT_TRUE(m_opener.OpenAddress(L"https://host.example/offline", kShowNormal));
    const auto record = WaitForRecord(Record());
    // With SUDO_UID set, xdg-open runs as that account and with its home, not as root.
    EXPECT_EQ(record.at("uid"), std::to_string(m_nUid));
    EXPECT_EQ(record.at("HOME"), m_strHome);
    EXPECT_EQ(record.at("arg"), "https://host.example/offline");

    // An invoking user that names no account, or no number at all: not as root instead.
    for (const std::string& invoker : {std::to_string(UnusedUid()), std::string("root")}) {
        SCOPED_TRACE(invoker);
        m_env.Set("SUDO_UID", invoker.c_str());
        // Both are refused outright; the opener does not fall back to running as root.
        EXPECT_FALSE(m_opener.OpenAddress(L"https://host.example/offline", kShowNormal));
    }
    // Root with no invoking user: as root, as before.
    fs::remove(Record());
    m_env.Set("SUDO_UID", nullptr);
    EXPECT_TRUE(m_opener.OpenAddress(L"https://host.example/again", kShowNormal));
    const auto again = WaitForRecord(Record());
    EXPECT_EQ(again.at("arg"), "https://host.example/again");
    EXPECT_EQ(again.at("uid"), "0");
}

}  // namespace
