#pragma once
// The person at the desktop, for whom the installer opens programs: their browser and the
// installed product. Someone who starts the installer through sudo or pkexec wants those to run
// as themselves; with root's rights a browser writes root-owned files into their home, and the
// product runs with rights it must never have.
//
// sudo and pkexec name the invoking user in SUDO_UID/SUDO_GID and PKEXEC_UID, for exactly this
// use. Reading them is the one place where the installer takes a decision from the environment.
//
// Thread-safe (the passwd and group look-ups use the re-entrant calls).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct UserAccount {
    uint32_t uid = 0;
    uint32_t gid = 0;
    std::vector<uint32_t> groups;  // every group of the account, `gid` included
    std::string name;
    std::string home;
    // What programs started for the account get as their environment, "NAME=value" each: HOME,
    // USER, LOGNAME and SHELL of the account; the display, session and locale variables and PATH
    // taken from ours; nothing else of root's.
    std::vector<std::string> environment;
};

enum class DesktopUserKind {
    Self,     // programs start as we are: not root, or root with no invoking user (or root's own)
    Invoker,  // root on behalf of `account`
    Unknown,  // root, and the invoking-user value names no usable account: start nothing
};

struct DesktopUser {
    DesktopUserKind kind = DesktopUserKind::Self;
    UserAccount account;  // Invoker only
    std::string problem;  // Unknown only: why, for the log
};

// The environment's value of a name; null when unset.
using EnvironmentLookup = std::function<const char*(const char*)>;

// From our effective user and our environment.
DesktopUser FindDesktopUser();
// From the given facts: whether we run as root, and the environment to read. The first of
// SUDO_UID and PKEXEC_UID that is set decides; it must be decimal digits naming an account in
// the passwd database. "0" is root invoking itself, which changes nothing. SUDO_GID is taken when
// it is one of the account's groups, otherwise the account's own group.
DesktopUser FindDesktopUser(bool runningAsRoot, const EnvironmentLookup& lookup);

// Over-the-shoulder elevation on Windows: a standard user typed an administrator's password, so
// the installer runs as that administrator, with their profile, while the person at the desktop
// is someone else. What the person must see (the download, the log) then belongs in the desktop
// user's folders, not in the administrator's, which they cannot open.
//
// The facts: our token user and the token user of the desktop shell's process (both as SID
// text; the shell's empty when there is no shell or it cannot be asked), and whether the shell's
// token could be opened for looking up that user's folders.
struct DesktopSession {
    std::wstring ourUserSid;
    std::wstring shellUserSid;
    bool shellTokenOpened = false;
};

enum class UserFolderChoice {
    Own,          // we are the person at the desktop (or nobody else can be told): our folders
    DesktopUser,  // another user's desktop, and their token is at hand: their folders
    OwnSayWhere,  // another user's desktop, but not their token: our folders, said loudly where
};

// The rule above: the desktop user's folders only when the shell's user is known, differs from
// ours, and their token was opened.
inline UserFolderChoice ChooseUserFolders(const DesktopSession& session) {
    // An unknown side cannot be told apart from ours: nobody else is known to be at the desktop.
    if (session.shellUserSid.empty() || session.ourUserSid.empty()) return UserFolderChoice::Own;
    if (session.shellUserSid == session.ourUserSid) return UserFolderChoice::Own;
    return session.shellTokenOpened ? UserFolderChoice::DesktopUser : UserFolderChoice::OwnSayWhere;
}

#ifdef _WIN32
// The token user of this process as SID text; empty when it cannot be read.
std::wstring CurrentUserSid();

// This session's facts, read once per process (the shell's window, its process and token, with
// PROCESS_QUERY_LIMITED_INFORMATION and TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE) and
// kept with the token for the life of the process. Thread-safe.
DesktopSession ReadDesktopSession();

enum class DesktopUserFolderId { Downloads, LocalAppData };
// The desktop user's known folder when ChooseUserFolders says DesktopUser for this session, with
// no trailing separator; false otherwise (the caller takes its own). Thread-safe.
bool DesktopUserFolder(DesktopUserFolderId id, std::wstring& out);

// One line for the log on this session: who runs the installer, who sits at the desktop, and
// whose folders hold the download and the log.
std::string DescribeDesktopSession();
#endif

}  // namespace platform
