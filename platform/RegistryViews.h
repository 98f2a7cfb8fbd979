#pragma once
// A value that either a 32-bit or a 64-bit program may have written (an uninstall key): the same
// plain path read in both registry views, the native 64-bit one first. On 32-bit Windows both
// views are the one registry, so the second read finds what the first did.
#include <string>

#include "platform/Registry.h"

namespace platform {

// kErrorSuccess with the value and the view it was read in (kKeyWow64_64Key or kKeyWow64_32Key),
// or the status of the 32-bit view's read when neither view holds it. `path` names no WOW6432Node:
// the views choose. Any thread, as the registry given.
long QueryInBothViews(IRegistry& registry, RegHive hive, const std::wstring& path, const std::wstring& name,
                      RegValue& out, unsigned& foundView);

}  // namespace platform
