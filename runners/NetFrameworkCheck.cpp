/*
 * Checks the .NET Framework 4 release recorded in the registry against a minimum, using the
 * platform registry service. The key must open, then the Release value must be a DWORD at least
 * the minimum.
 */
#include "runners/NetFrameworkCheck.h"

#include "platform/Registry.h"
#include "platform/Services.h"

bool IsNetFrameworkAtLeast(uint32_t minimumRelease) {
    using namespace platform;
    constexpr wchar_t kKey[] = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
    auto registry = Registry();
    uint32_t release = 0;
    // The key is opened first; if it is missing or unreadable, status stays failed and the
    // function gives false without a query.
    long status = registry->OpenKey(RegHive::LocalMachine, kKey, 0);
    if (status == kErrorSuccess) {
        RegValue value;
        status = registry->QueryValue(RegHive::LocalMachine, kKey, L"Release", 0, value);
        if (status == kErrorSuccess) {
            if (value.type == RegType::Dword)
                release = value.number;
            else
                status = kErrorInvalidData;
        } else if (status == kErrorFileNotFound) {
            // Without a Release value, Install = 1 counts as success with release 0, which passes
            // only a minimum of 0.
            RegValue install;
            const long installStatus = registry->QueryValue(RegHive::LocalMachine, kKey, L"Install", 0, install);
            if (installStatus == kErrorSuccess && install.type == RegType::Dword && install.number == 1) {
                release = 0;
                status = kErrorSuccess;
            } else {
                status = kErrorInvalidData;
            }
        }
    }
    return status == kErrorSuccess && release >= minimumRelease;
}
