#pragma once
// The product setup's side of its contract with the installer, as the stand-in setups of the
// demo and the tests keep it: the command line the installer starts it with,
//   /progress="<file>" /VERYSILENT /LOG="<file>" /NORESTART /DIR="<folder>" /LANG=<code>
//   agreeImprove=<0|1> [/installnet]
// and the uninstall key under which it records the installation. Pure.
#include <string>

namespace demo {

// Under HKEY_LOCAL_MACHINE, in the 32-bit view as a 32-bit setup program writes it.
inline constexpr wchar_t kProductUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VX-3E61B0A9-47C2-4F1D-9A53-C2D8E07B6F14_is1";

struct CSetupCommandLine {
    std::string strProgress;
    std::string strLog;
    std::string strDir;
    std::string strLanguage;
    std::string strImprove;
    bool bVerySilent = false;
    bool bInstallNet = false;

    // Unknown arguments are passed over; a value given twice keeps the last one.
    static CSetupCommandLine Parse(int argc, char** argv);
};

}  // namespace demo
