/*
 * Names each failure class and formats a failure as one log line. The line is the class name, then
 * each detail that is set, in a fixed order: file, component, code, attempts, rule.
 */
#include "state/FailureReason.h"

const char* FailureClassName(FailureClass kind) {
    switch (kind) {
        case FailureClass::None:
            return "none";
        case FailureClass::CheckUnreachable:
            return "check-unreachable";
        case FailureClass::CheckStatus:
            return "check-status";
        case FailureClass::CheckNothingOffered:
            return "check-nothing-offered";
        case FailureClass::FileUnreachable:
            return "file-unreachable";
        case FailureClass::FileStatus:
            return "file-status";
        case FailureClass::Interrupted:
            return "interrupted";
        case FailureClass::NoDiskSpace:
            return "no-disk-space";
        case FailureClass::CannotWrite:
            return "cannot-write";
        case FailureClass::JoinFailed:
            return "join-failed";
        case FailureClass::Untrusted:
            return "untrusted";
        case FailureClass::SetupExitCode:
            return "setup-exit-code";
        case FailureClass::SetupNotStarted:
            return "setup-not-started";
        case FailureClass::NotInstalled:
            return "not-installed";
        case FailureClass::BadFileName:
            return "bad-file-name";
        case FailureClass::FileChanged:
            return "file-changed";
        case FailureClass::CheckTooLarge:
            return "check-too-large";
        case FailureClass::ProxyAuthRequired:
            return "proxy-auth-required";
        case FailureClass::Damaged:
            return "damaged";
    }
    // Only a value outside the enumerators reaches this; it keeps the log line readable instead of
    // failing.
    return "unknown";
}

std::string DescribeFailure(const FailureReason& reason) {
    std::string text = FailureClassName(reason.kind);
    if (!reason.file.empty()) text += " file=" + reason.file;
    if (!reason.component.empty()) text += " component=" + reason.component;
    // A zero code and zero attempts count as unset and are left out, so a setup exit code of 0
    // never shows.
    if (reason.code != 0) text += " code=" + std::to_string(reason.code);
    if (reason.attempts != 0) text += " attempts=" + std::to_string(reason.attempts);
    if (!reason.rule.empty()) text += " rule=" + reason.rule;
    // For example, an Untrusted failure for setup.exe with rule "revoked" and no component gives
    // "untrusted file=setup.exe rule=revoked".
    return text;
}
