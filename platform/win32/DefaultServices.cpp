/*
 * Supplies the Windows implementations of the platform's service interfaces: each factory makes a
 * new shared instance for the shell folders, system information, policy-key admin settings or
 * registry.
 */
#include "platform/DefaultServices.h"

#include "platform/WindowsRegistry.h"

namespace platform {

std::shared_ptr<IShellFolders> MakeDefaultShellFolders() {
    return std::make_shared<CWindowsShellFolders>();
}

std::shared_ptr<ISystemInfo> MakeDefaultSystemInfo() {
    return std::make_shared<CWindowsSystemInfo>();
}

std::shared_ptr<IAdminSettings> MakeDefaultAdminSettings() {
    return std::make_shared<CPolicyKeySettings>();
}

std::shared_ptr<IRegistry> MakeDefaultRegistry() {
    return std::make_shared<CWindowsRegistry>();
}

}  // namespace platform
