#pragma once
// The services a process gets when no test has put others in place: each platform's own
// implementation (posix/ or win32/ DefaultServices.cpp).
#include <memory>

#include "platform/AdminSettings.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "platform/SystemInfo.h"

namespace platform {

std::shared_ptr<IShellFolders> MakeDefaultShellFolders();
std::shared_ptr<ISystemInfo> MakeDefaultSystemInfo();
std::shared_ptr<IAdminSettings> MakeDefaultAdminSettings();
// May ask the other two services.
std::shared_ptr<IRegistry> MakeDefaultRegistry();

}  // namespace platform
