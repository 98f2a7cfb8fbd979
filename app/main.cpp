// The installer's entry point. The windows are not part of this build yet: the program reads its
// configuration from the skin folder beside it, takes the single-instance guard, and prints what it
// would work with.
#include <cstdio>

#include "app/InstallPublic.h"
#include "app/ProgramFolder.h"
#include "platform/TextConv.h"

namespace {

void PrintLine(const char* label, const std::wstring& value) {
    std::printf("  %-28s %s\n", label, platform::WideToUtf8(value).c_str());
}

}  // namespace

int main() {
    const std::wstring programFolder = ProgramFolder();
    CInstallPublic* state = CInstallPublic::Instance();
    state->ReadConfig(programFolder);

    if (CInstallPublicPtr::Guard()->OpenInstanceGuard(L"QuaySetupApp")) {
        CInstallPublic::Release();
        return 0;  // another instance runs
    }

    std::printf("Vantorel Movelo online installer: the windows are not built yet.\n");
    std::printf("Configuration read from %sskin_anima/Config.ini:\n", platform::WideToUtf8(programFolder).c_str());
    PrintLine("product folder name", state->GetDefaultDirName());
    PrintLine("product executable", state->GetDefaultExeName());
    PrintLine("licence link", state->GetLicenseLink());
    PrintLine("privacy link", state->GetPrivacyLink());
    PrintLine("edition", state->GetEditionVer());
    PrintLine("product setup text", state->GetSoftwareName());
    PrintLine("framework installer text", state->GetNetFrameName());
    PrintLine("framework skipped", state->IsNetFrameworkSkipped() ? L"yes" : L"no");
    PrintLine("runner for any setup", state->GetRunnerClass(L"setup.exe"));
    PrintLine("install folder", state->GetInstallDir());
    PrintLine("update-check address", state->GetUpdateCheckUrl());
    PrintLine("Downloads folder", state->GetDownloadsDir());
    const std::wstring previous = state->GetPreviousInstallLocation();
    PrintLine("previous installation", previous.empty() ? L"(none)" : previous);
    std::printf("  %-28s %d\n", "processors", state->GetProcessorCount());
    CInstallPublic::Release();
    return 0;
}
