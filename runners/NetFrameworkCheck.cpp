#include "runners/NetFrameworkCheck.h"

#include "platform/Registry.h"
#include "platform/Services.h"

bool IsNetFrameworkAtLeast(uint32_t minimumRelease) {
    using namespace platform;
    constexpr wchar_t kKey[] = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
    auto registry = Registry();
    uint32_t release = 0;
    long status = registry->OpenKey(RegHive::LocalMachine, kKey, 0);
    if (status == ERROR_SUCCESS) {
        RegValue value;
        status = registry->QueryValue(RegHive::LocalMachine, kKey, L"Release", 0, value);
        if (status == ERROR_SUCCESS) {
            if (value.type == RegType::Dword)
                release = value.number;
            else
                status = ERROR_INVALID_DATA;
        } else if (status == ERROR_FILE_NOT_FOUND) {
            RegValue install;
            const long installStatus = registry->QueryValue(RegHive::LocalMachine, kKey, L"Install", 0, install);
            if (installStatus == ERROR_SUCCESS && install.type == RegType::Dword && install.number == 1) {
                release = 0;
                status = ERROR_SUCCESS;
            } else {
                status = ERROR_INVALID_DATA;
            }
        }
    }
    return status == ERROR_SUCCESS && release >= minimumRelease;
}
