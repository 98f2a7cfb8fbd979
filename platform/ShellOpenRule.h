#pragma once
// What both desktop openers share with the portable entry points of platform/ShellOpen.h: the
// folder rule and the one refusal line.
#include <string>

namespace platform {

enum class ShellTarget { Address, Program, Folder };

// True for the absolute path of an existing folder.
bool IsExistingFolder(const std::wstring& path);

// One harmless line on standard error and in the installer's log: why `target` was not opened.
void LogShellRefusal(ShellTarget kind, const std::wstring& target, const std::string& reason);

}  // namespace platform
