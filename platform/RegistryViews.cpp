/*
 * Reads the 64-bit view, then the 32-bit view, and returns the first success along with its view.
 */
#include "platform/RegistryViews.h"

namespace platform {

long QueryInBothViews(IRegistry& registry, RegHive hive, const std::wstring& path, const std::wstring& name,
                      RegValue& out, unsigned& foundView) {
    for (const unsigned view : {kKeyWow64_64Key, kKeyWow64_32Key}) {
        RegValue value;
        const long status = registry.QueryValue(hive, path, name, view, value);
        if (status == kErrorSuccess) {
            out = value;
            foundView = view;
            return status;
        }
        // Any failure in the 64-bit view falls through to the 32-bit read; only the 32-bit read's
        // status is returned.
        if (view == kKeyWow64_32Key) return status;
    }
    return kErrorFileNotFound;
}

}  // namespace platform
