#include "platform/DesktopUser.h"

namespace platform {

// An elevated installer on Windows runs as the same person (UAC raises the user's own token), so
// what it opens runs as that person: there is no invoking user to switch to.
DesktopUser FindDesktopUser() {
    return DesktopUser{};
}

DesktopUser FindDesktopUser(bool, const EnvironmentLookup&) {
    return DesktopUser{};
}

}  // namespace platform
