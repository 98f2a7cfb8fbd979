/*
 * Checks FindDesktopUser, which takes whether the process is root and an environment lookup and
 * returns Self, Invoker or Unknown. For an invoker it fills in the account's uid, group, groups,
 * name, home and a rebuilt environment. The fixture uses the real "nobody" account as the invoking
 * user and finds a uid with no account, so the cases run against the live password database. Each
 * case feeds its own map through From, never the process environment.
 */
#include <gtest/gtest.h>
#include <pwd.h>

#include <algorithm>
#include <map>
#include <string>

#include "platform/DesktopUser.h"

using namespace platform;

namespace {

// The environment a case gives, looked up by name.
EnvironmentLookup From(const std::map<std::string, std::string>& values) {
    // The map is captured by copy, so the returned c_str pointers live as long as the lookup. A
    // missing name gives nullptr.
    return [values](const char* name) -> const char* {
        auto it = values.find(name);
        return it == values.end() ? nullptr : it->second.c_str();
    };
}

bool Has(const std::vector<std::string>& environment, const std::string& entry) {
    return std::find(environment.begin(), environment.end(), entry) != environment.end();
}

// Matches any entry that starts with "name=", whatever its value.
bool HasName(const std::vector<std::string>& environment, const std::string& name) {
    return std::any_of(environment.begin(), environment.end(),
                       [&](const std::string& entry) { return entry.rfind(name + "=", 0) == 0; });
}

class DesktopUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        const passwd* nobody = ::getpwnam("nobody");
        // Skips the test on a system with no "nobody" account; the fields are never filled then.
        if (nobody == nullptr) GTEST_SKIP() << "no account \"nobody\"";
        m_strUid = std::to_string(nobody->pw_uid);
        m_strGid = std::to_string(nobody->pw_gid);
        m_strHome = nobody->pw_dir;
        // Counts up from 3999999 to the first uid getpwuid does not know, for the no-such-account
        // case.
        uid_t unused = 3999999;
        while (::getpwuid(unused) != nullptr) ++unused;
        m_strUnused = std::to_string(unused);
    }
    std::string m_strUid, m_strGid, m_strHome, m_strUnused;
};

TEST_F(DesktopUserTest, InvokingUserIsTakenOnlyFromAValidIdOfAnExistingAccountWhenRoot) {
    struct Case {
        const char* label;
        bool root;
        std::map<std::string, std::string> env;
        DesktopUserKind kind;
    };
    // Only root looks at SUDO_UID or PKEXEC_UID, and root reached through sudo by root stays Self.
    // An accepted id is plain decimal digits (leading zeros allowed, no sign or space), lies below
    // 4294967295 and names an existing account. A set SUDO_UID decides alone, even beside a valid
    // PKEXEC_UID.
    const Case cases[] = {
        {"not root: sudo -u someone", false, {{"SUDO_UID", m_strUid}}, DesktopUserKind::Self},
        {"not root: garbage ignored", false, {{"SUDO_UID", "abc"}}, DesktopUserKind::Self},
        {"root itself", true, {}, DesktopUserKind::Self},
        {"root through sudo by root", true, {{"SUDO_UID", "0"}}, DesktopUserKind::Self},
        {"sudo", true, {{"SUDO_UID", m_strUid}, {"SUDO_GID", m_strGid}}, DesktopUserKind::Invoker},
        {"pkexec", true, {{"PKEXEC_UID", m_strUid}}, DesktopUserKind::Invoker},
        {"leading zeros", true, {{"SUDO_UID", "0" + m_strUid}}, DesktopUserKind::Invoker},
        {"empty", true, {{"SUDO_UID", ""}}, DesktopUserKind::Unknown},
        {"letters", true, {{"SUDO_UID", "nobody"}}, DesktopUserKind::Unknown},
        {"negative", true, {{"SUDO_UID", "-1"}}, DesktopUserKind::Unknown},
        {"plus sign", true, {{"SUDO_UID", "+" + m_strUid}}, DesktopUserKind::Unknown},
        {"leading space", true, {{"SUDO_UID", " " + m_strUid}}, DesktopUserKind::Unknown},
        {"trailing text", true, {{"PKEXEC_UID", m_strUid + "x"}}, DesktopUserKind::Unknown},
        {"the no-id value", true, {{"SUDO_UID", "4294967295"}}, DesktopUserKind::Unknown},
        {"beyond 32 bits", true, {{"SUDO_UID", "4294967296" + m_strUid}}, DesktopUserKind::Unknown},
        {"no such account", true, {{"SUDO_UID", m_strUnused}}, DesktopUserKind::Unknown},
        {"SUDO_UID decides over PKEXEC_UID",
         true,
         {{"SUDO_UID", "x"}, {"PKEXEC_UID", m_strUid}},
         DesktopUserKind::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const DesktopUser user = FindDesktopUser(c.root, From(c.env));
        EXPECT_EQ(user.kind, c.kind);
        // An Unknown result must carry a reason in problem.
        if (c.kind == DesktopUserKind::Unknown) {
            EXPECT_FALSE(user.problem.empty());
        }
        // Only Invoker results carry an account to check.
        if (c.kind != DesktopUserKind::Invoker) continue;
        EXPECT_EQ(std::to_string(user.account.uid), m_strUid);
        EXPECT_EQ(user.account.name, "nobody");
        EXPECT_EQ(user.account.home, m_strHome);
    }
}

TEST_F(DesktopUserTest, OnlyOneOfTheAccountsOwnGroupsIsTakenFromSudo) {
    const struct {
        const char* sudoGid;
        bool pkexec;
    } cases[] = {{nullptr, false}, {"0", false}, {"4294967295", false}, {"staff", false}, {"0", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sudoGid != nullptr ? c.sudoGid : "unset");
        std::map<std::string, std::string> env{{c.pkexec ? "PKEXEC_UID" : "SUDO_UID", m_strUid}};
        if (c.sudoGid != nullptr) env["SUDO_GID"] = c.sudoGid;
        const DesktopUser user = FindDesktopUser(true, From(env));
        ASSERT_EQ(user.kind, DesktopUserKind::Invoker);
        EXPECT_EQ(std::to_string(user.account.gid), m_strGid) << "the account's own group, not root's";
        const auto& groups = user.account.groups;
        EXPECT_NE(std::find(groups.begin(), groups.end(), user.account.gid), groups.end());
        EXPECT_EQ(std::find(groups.begin(), groups.end(), 0u), groups.end());
    }
}

TEST_F(DesktopUserTest, TheAccountGetsItsOwnHomeAndTheDisplayButNothingElseOfRoots) {
    // Root's environment offers the display variables alongside root-only, injected and sudo
    // values, so the test can check which ones survive.
    const DesktopUser user = FindDesktopUser(true, From({{"SUDO_UID", m_strUid},
                                                         {"HOME", "/root"},
                                                         {"USER", "root"},
                                                         {"DISPLAY", ":0"},
                                                         {"WAYLAND_DISPLAY", "wayland-0"},
                                                         {"XAUTHORITY", "/home/someone/.Xauthority"},
                                                         {"LANG", "de_DE.UTF-8"},
                                                         {"XDG_RUNTIME_DIR", "/"},
                                                         {"XDG_CONFIG_HOME", "/root/.config"},
                                                         {"LD_PRELOAD", "/tmp/x.so"},
                                                         {"SUDO_COMMAND", "/bin/installer"}}));
    ASSERT_EQ(user.kind, DesktopUserKind::Invoker);
    const auto& env = user.account.environment;
    // HOME, USER and LOGNAME come from the account. DISPLAY, WAYLAND_DISPLAY, XAUTHORITY and LANG
    // are passed through, and PATH is a fixed list.
    for (const std::string& entry :
         {"HOME=" + m_strHome, std::string("USER=nobody"), std::string("LOGNAME=nobody"),
          std::string("DISPLAY=:0"), std::string("WAYLAND_DISPLAY=wayland-0"),
          std::string("XAUTHORITY=/home/someone/.Xauthority"), std::string("LANG=de_DE.UTF-8"),
          std::string("PATH=/usr/local/bin:/usr/bin:/bin")})
        EXPECT_TRUE(Has(env, entry)) << entry;
    EXPECT_FALSE(Has(env, "HOME=/root"));
    EXPECT_FALSE(Has(env, "XDG_RUNTIME_DIR=/"))
        << "a runtime folder the account does not own is not passed on";
    // Root's config folder, a preload library and sudo's own variables are not passed on under any
    // value.
    for (const char* name : {"XDG_CONFIG_HOME", "LD_PRELOAD", "SUDO_COMMAND", "SUDO_UID"})
        EXPECT_FALSE(HasName(env, name)) << name;
}

}  // namespace
