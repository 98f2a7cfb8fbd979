#pragma once
// How a run ended, as the process's exit code: what deployment tools (a script, winget, a software
// distribution system) read to decide whether to retry, wait, free space or call support. One row
// per result, with the code a Windows program ends with (the Windows Installer conventions where
// one exists, else the documented system error code that says the same) and the status a Linux
// program ends with (8 bits; 0 only for "installed"; no two rows share a code or a status).
// Every failure class maps to exactly one result (ResultOfFailure). Thread-safe: constant data.
#include <string>
#include <vector>

#include "state/FailureReason.h"

enum class RunResult {
    Installed,            // every setup ended well and the product is installed
    RestartNeeded,        // installed; a setup asked for a restart to finish
    Cancelled,            // the user stopped the installation
    AnotherInstallation,  // another installation was already running
    BadCommandLine,       // an unknown switch, a missing or bad value, two modes at once
    Failed,               // any other failure
    NoNetwork,            // the update server or a download server could not be reached
    ServerError,          // a server answered, but not with a usable file
    DiskFull,             // a download could not be written: the disk is full
    SignatureRefused,     // a setup is not signed by its trusted publisher, or not the file named
    SetupFailed,          // a setup could not start or ended with a failure
};

struct ExitCodeRow {
    RunResult result;
    const char* name;  // a stable short name for the log ("no-network")
    int windowsCode;
    int linuxStatus;
    const char* meaning;  // English, for the usage text and the log
};

// Every row, in the order of RunResult.
const std::vector<ExitCodeRow>& ExitCodeTable();
const ExitCodeRow& ExitCodeOf(RunResult result);
// The result a failure of this class ends the run with; Installed for FailureClass::None.
RunResult ResultOfFailure(FailureClass kind);
// The log's last line: "result: no-network, exit code 1231 (Linux status 5)".
std::string DescribeRunResult(RunResult result);
