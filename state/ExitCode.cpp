/*
 * Holds the constant exit-code table and the lookups around it. A result finds its row by linear
 * search, a failure class maps to a result through a switch, and DescribeRunResult formats a row
 * for the log. The table is a function-local static, built once on the first call; C++11 makes
 * that initialization thread-safe.
 */
#include "state/ExitCode.h"

const std::vector<ExitCodeRow>& ExitCodeTable() {
    // Windows codes: 0, 3010, 1602, 1618, 1639 and 1603 as Windows Installer uses them; the others
    // are system error codes a deployment tool already knows the meaning of (ERROR_NETWORK_UNREACHABLE,
    // ERROR_BAD_NET_RESP, ERROR_DISK_FULL, ERROR_INVALID_IMAGE_HASH, ERROR_FUNCTION_FAILED).
    static const std::vector<ExitCodeRow> kRows = {
        {RunResult::Installed, "installed", 0, 0, "installed"},
        {RunResult::RestartNeeded, "restart-needed", 3010, 10,
         "installed; a restart finishes the installation"},
        {RunResult::Cancelled, "cancelled", 1602, 2, "cancelled by the user"},
        {RunResult::AnotherInstallation, "another-installation", 1618, 3,
         "another installation is in progress"},
        {RunResult::BadCommandLine, "bad-command-line", 1639, 4, "bad command line"},
        {RunResult::Failed, "failed", 1603, 1, "failed"},
        {RunResult::NoNetwork, "no-network", 1231, 5,
         "the update server or a download server could not be reached"},
        {RunResult::ServerError, "server-error", 58, 6, "a server did not give a usable file"},
        {RunResult::DiskFull, "disk-full", 112, 7, "not enough space on the disk"},
        {RunResult::SignatureRefused, "signature-refused", 577, 8,
         "a setup was refused: not signed by its trusted publisher, or not the file the server named"},
        {RunResult::SetupFailed, "setup-failed", 1627, 9, "a setup could not start or failed"},
    };
    return kRows;
}

const ExitCodeRow& ExitCodeOf(RunResult result) {
    for (const ExitCodeRow& row : ExitCodeTable())
        if (row.result == result) return row;
    // A result without a row falls back to the Failed row. The recursion ends because Failed has a
    // row; removing that row would make it recurse forever.
    return ExitCodeOf(RunResult::Failed);
}

RunResult ResultOfFailure(FailureClass kind) {
    // No default: a new class does not compile quietly without its result (-Wswitch), and the
    // table test walks every class.
    switch (kind) {
        case FailureClass::None:
            return RunResult::Installed;
        case FailureClass::CheckUnreachable:
        case FailureClass::FileUnreachable:
        case FailureClass::Interrupted:
        case FailureClass::ProxyAuthRequired:
            // Proxy credentials and repeated transfer breaks share the no-network exit code with
            // an unreachable server.
            return RunResult::NoNetwork;
        case FailureClass::CheckStatus:
        case FailureClass::CheckNothingOffered:
        case FailureClass::FileStatus:
        case FailureClass::BadFileName:
        case FailureClass::FileChanged:
        case FailureClass::CheckTooLarge:
            return RunResult::ServerError;
        case FailureClass::NoDiskSpace:
            return RunResult::DiskFull;
        case FailureClass::CannotWrite:
        case FailureClass::JoinFailed:
            return RunResult::Failed;
        case FailureClass::Untrusted:
        case FailureClass::Damaged:
            return RunResult::SignatureRefused;
        case FailureClass::SetupExitCode:
        case FailureClass::SetupNotStarted:
        case FailureClass::NotInstalled:
            return RunResult::SetupFailed;
    }
    // Only a value outside the enumerators, such as one cast from an integer, gets here, and it
    // ends the run as Failed.
    return RunResult::Failed;
}

std::string DescribeRunResult(RunResult result) {
    const ExitCodeRow& row = ExitCodeOf(result);
    // For example, DiskFull gives "result: disk-full, exit code 112 (Linux status 7)".
    return std::string("result: ") + row.name + ", exit code " + std::to_string(row.windowsCode) +
           " (Linux status " + std::to_string(row.linuxStatus) + ")";
}
