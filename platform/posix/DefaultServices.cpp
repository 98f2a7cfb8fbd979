#include "platform/DefaultServices.h"

#include "platform/RegistryStore.h"
#include "platform/Services.h"

namespace platform {

std::shared_ptr<IShellFolders> MakeDefaultShellFolders() {
    return std::make_shared<CLinuxShellFolders>();
}

std::shared_ptr<ISystemInfo> MakeDefaultSystemInfo() {
    return std::make_shared<CLinuxSystemInfo>();
}

// The machine's own /etc, owned by root.
std::shared_ptr<IAdminSettings> MakeDefaultAdminSettings() {
    return std::make_shared<CSettingsFile>();
}

// The registry kept as files in the user's state folder.
std::shared_ptr<IRegistry> MakeDefaultRegistry() {
    return std::make_shared<CRegistryStore>(
        DefaultRegistryRoot(), Is64BitArchitecture(SystemInformation()->Native().wProcessorArchitecture));
}

}  // namespace platform
