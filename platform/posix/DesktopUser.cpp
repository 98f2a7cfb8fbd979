/*
 * Works out which person started the installer through sudo or pkexec when it runs as root, and
 * returns their account. FindDesktopUser reads SUDO_UID, or else PKEXEC_UID, and parses it with
 * ParseId. It then looks the account up in the password database and collects its groups, taking
 * sudo's group when it is one of them. Last it builds an environment from the account and from the
 * caller's desktop and locale variables. A default DesktopUser means there is no one else to act
 * for. Unknown carries the reason when the variable is set but cannot be used.
 */
#include "platform/DesktopUser.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {

// Taken over from our environment: they say where the desktop is and how the person reads, not
// where root keeps its files.
const char* const kKeptVariables[] = {
    "DISPLAY",
    "WAYLAND_DISPLAY",
    "XAUTHORITY",
    "DBUS_SESSION_BUS_ADDRESS",
    "XDG_CURRENT_DESKTOP",
    "XDG_SESSION_TYPE",
    "XDG_SESSION_DESKTOP",
    "DESKTOP_SESSION",
    "LANG",
    "LANGUAGE",
    "LC_ALL",
    "LC_CTYPE",
    "LC_MESSAGES",
    "LC_NUMERIC",
    "LC_TIME",
    "LC_COLLATE",
    "LC_MONETARY",
    "LC_PAPER",
    "LC_NAME",
    "LC_ADDRESS",
    "LC_TELEPHONE",
    "LC_MEASUREMENT",
    "LC_IDENTIFICATION",
};
// The PATH given when the caller's PATH is unset or empty.
constexpr const char kDefaultPath[] = "/usr/local/bin:/usr/bin:/bin";

// Decimal digits only, and not the "no id" value (uid_t)-1.
bool ParseId(const char* text, uint32_t& id) {
    // A missing variable reaches here as null, for example when SUDO_GID is not set.
    if (text == nullptr || *text == '\0') return false;
    uint64_t value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        // The check runs after each digit, so the sum never overflows and the largest value is
        // refused. For example, "4294967295" fails and "4294967294" passes.
        if (value >= UINT32_MAX) return false;
    }
    id = static_cast<uint32_t>(value);
    return true;
}

bool LookUpAccount(uint32_t uid, UserAccount& account) {
    // sysconf returns -1 when there is no hint, and then 4096 bytes are tried.
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 4096);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int rc = ::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the buffer was too small, so it doubles up to 1 MiB. Past that the ERANGE
        // falls through to the failure below.
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // Failure covers a lookup error, no entry for the uid, and an entry without a name.
        if (rc != 0 || found == nullptr || entry.pw_name == nullptr || *entry.pw_name == '\0') return false;
        account.uid = uid;
        account.gid = static_cast<uint32_t>(entry.pw_gid);
        account.name = entry.pw_name;
        account.home = entry.pw_dir != nullptr ? entry.pw_dir : "";
        // An empty shell field becomes /bin/sh, the shell the account would get.
        const std::string shell = entry.pw_shell != nullptr ? entry.pw_shell : "";
        account.environment = {"HOME=" + account.home, "USER=" + account.name, "LOGNAME=" + account.name,
                               "SHELL=" + (shell.empty() ? std::string("/bin/sh") : shell)};
        return true;
    }
}

// The account's groups as initgroups would set them.
std::vector<uint32_t> GroupsOf(const std::string& name, uint32_t gid) {
    // 32 groups are tried first; getgrouplist returns -1 and sets count to the number needed when
    // they do not fit.
    int count = 32;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    while (::getgrouplist(name.c_str(), static_cast<gid_t>(gid), groups.data(), &count) < 0) {
        // The size doubles whenever count did not grow past what is already there.
        if (count <= static_cast<int>(groups.size())) count = static_cast<int>(groups.size()) * 2;
        // Beyond 65536 the list gives up and only the primary group is kept.
        if (count > 65536) return {gid};
        groups.resize(static_cast<size_t>(count));
    }
    // Only the first count entries were filled in.
    std::vector<uint32_t> result(groups.begin(), groups.begin() + count);
    // The primary group is put first when the list lacks it.
    if (std::find(result.begin(), result.end(), gid) == result.end()) result.insert(result.begin(), gid);
    return result;
}

// stat follows links, so a link to a folder the account owns also passes.
bool OwnedFolder(const std::string& path, uint32_t uid) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
}

void AddEnvironment(const EnvironmentLookup& lookup, UserAccount& account) {
    for (const char* name : kKeptVariables) {
        // Only the variables set in the caller's environment are passed on.
        if (const char* value = lookup(name)) account.environment.push_back(std::string(name) + "=" + value);
    }
    const char* path = lookup("PATH");
    account.environment.push_back(std::string("PATH=") +
                                  (path != nullptr && *path != '\0' ? path : kDefaultPath));
    // Root's runtime folder is of no use to the account (and WAYLAND_DISPLAY is found in it).
    const char* runtime = lookup("XDG_RUNTIME_DIR");
    std::string folder = runtime != nullptr ? runtime : "";
    // For example, uid 1000 falls back to /run/user/1000. It is used only if it exists and the
    // account owns it.
    if (!OwnedFolder(folder, account.uid)) folder = "/run/user/" + std::to_string(account.uid);
    if (OwnedFolder(folder, account.uid)) account.environment.push_back("XDG_RUNTIME_DIR=" + folder);
}

DesktopUser Unknown(std::string problem) {
    DesktopUser user;
    user.kind = DesktopUserKind::Unknown;
    user.problem = std::move(problem);
    return user;
}

}  // namespace

DesktopUser FindDesktopUser() {
    // An effective uid of 0 means root, and the process's own environment is what gets looked up.
    return FindDesktopUser(::geteuid() == 0, [](const char* name) { return std::getenv(name); });
}

DesktopUser FindDesktopUser(bool runningAsRoot, const EnvironmentLookup& lookup) {
    // Not root: there is no one else to act for.
    if (!runningAsRoot) return {};
    const char* text = lookup("SUDO_UID");
    // SUDO_UID is taken first. source names the variable used, for the problem texts.
    const bool bySudo = text != nullptr;
    if (!bySudo) text = lookup("PKEXEC_UID");
    const std::string source = bySudo ? "SUDO_UID" : "PKEXEC_UID";
    if (text == nullptr) return {};  // root itself started the installer

    uint32_t uid = 0;
    if (!ParseId(text, uid)) return Unknown(source + " is not a user id");
    // A uid of 0 means root started it through sudo or pkexec, which counts the same as no
    // invoker.
    if (uid == 0) return {};
    DesktopUser user;
    if (!LookUpAccount(uid, user.account))
        return Unknown(source + " names no account (" + std::to_string(uid) + ")");
    user.kind = DesktopUserKind::Invoker;
    // The groups are collected from the account's own primary group, before sudo's group is looked
    // at.
    user.account.groups = GroupsOf(user.account.name, user.account.gid);
    // sudo passes the group the person was working in; only one of their own groups is taken.
    uint32_t gid = 0;
    // If SUDO_GID is missing, not a number or not one of the account's groups, the account's
    // primary group stays.
    if (bySudo && ParseId(lookup("SUDO_GID"), gid) &&
        std::find(user.account.groups.begin(), user.account.groups.end(), gid) != user.account.groups.end())
        user.account.gid = gid;
    // The environment comes last because the runtime folder check needs account.uid.
    AddEnvironment(lookup, user.account);
    return user;
}

}  // namespace platform
