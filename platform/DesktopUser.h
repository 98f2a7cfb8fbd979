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

}  // namespace platform
