/*
 * Each accessor returns the process-wide instance that ProcessWide keeps for its interface type,
 * passing it a factory for the default implementation. Each setter puts a caller's instance in its
 * place and returns the previous one. DefaultRegistryRoot derives the store's folder from the
 * current shell-folders service.
 */
#include "platform/Services.h"

#include "platform/DefaultServices.h"
#include "platform/ProcessWide.h"

namespace platform {

std::shared_ptr<IShellFolders> ShellFolders() {
    return ProcessWide<IShellFolders>().Shared([] { return MakeDefaultShellFolders(); });
}

std::shared_ptr<ISystemInfo> SystemInformation() {
    return ProcessWide<ISystemInfo>().Shared([] { return MakeDefaultSystemInfo(); });
}

std::shared_ptr<IAdminSettings> AdminSettings() {
    return ProcessWide<IAdminSettings>().Shared([] { return MakeDefaultAdminSettings(); });
}

std::wstring DefaultRegistryRoot() {
    std::wstring state;
    // An empty result means the state folder could not be found; callers get no root at all rather
    // than a relative "/registry" path.
    if (!ShellFolders()->StateFolder(state)) return L"";
    return state + L"/registry";
}

std::shared_ptr<IRegistry> Registry() {
    // The default asks the other two services, each under its own lock.
    return ProcessWide<IRegistry>().Shared([] { return MakeDefaultRegistry(); });
}

std::shared_ptr<IRegistry> SetRegistry(std::shared_ptr<IRegistry> registry) {
    return ProcessWide<IRegistry>().Replace(std::move(registry));
}

std::shared_ptr<IShellFolders> SetShellFolders(std::shared_ptr<IShellFolders> folders) {
    return ProcessWide<IShellFolders>().Replace(std::move(folders));
}

std::shared_ptr<IAdminSettings> SetAdminSettings(std::shared_ptr<IAdminSettings> settings) {
    return ProcessWide<IAdminSettings>().Replace(std::move(settings));
}

std::shared_ptr<ISystemInfo> SetSystemInformation(std::shared_ptr<ISystemInfo> info) {
    return ProcessWide<ISystemInfo>().Replace(std::move(info));
}

}  // namespace platform
