/*
 * Chooses the base folder for the private temporary folder from elevation and the system's Windows
 * folder.
 */
#include "platform/PrivateFolder.h"

namespace platform {

PrivateFolderPlan PlanPrivateFolder(bool elevated, const std::wstring& userTemp,
                                    const std::wstring& windowsFolder) {
    // When elevated but the Windows folder is unknown, this falls back to userTemp and still marks
    // it adminOnly.
    if (!elevated || windowsFolder.empty()) return {userTemp, elevated};
    std::wstring base = windowsFolder;
    while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
    return {base + L"\\Temp", true};
}

}  // namespace platform
