#pragma once
// The process-wide platform services. Each accessor returns the current implementation; tests
// replace one with an instance pointed at a scratch root. Thread-safe; an implementation in use
// by one thread stays alive until that thread lets go of it.
#include <memory>

#include "platform/AdminSettings.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "platform/SystemInfo.h"

namespace platform {

std::shared_ptr<IRegistry> Registry();
std::shared_ptr<IShellFolders> ShellFolders();
std::shared_ptr<ISystemInfo> SystemInformation();
// Where the administrator's settings come from (platform/AdminSettings.h).
std::shared_ptr<IAdminSettings> AdminSettings();

// Each setter returns the implementation it replaced.
std::shared_ptr<IRegistry> SetRegistry(std::shared_ptr<IRegistry> registry);
std::shared_ptr<IShellFolders> SetShellFolders(std::shared_ptr<IShellFolders> folders);
std::shared_ptr<ISystemInfo> SetSystemInformation(std::shared_ptr<ISystemInfo> info);
std::shared_ptr<IAdminSettings> SetAdminSettings(std::shared_ptr<IAdminSettings> settings);

// The registry store's folder when no setting names one: "<state folder>/registry".
std::wstring DefaultRegistryRoot();

}  // namespace platform
