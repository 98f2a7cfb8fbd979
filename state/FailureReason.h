#pragma once
// Why the download or the installation failed, as a value: a class and the detail that names what
// failed. It is made where the failure happens (update check, size probe, range, join, signature
// check, setup) and carried unchanged to the download window, which alone turns it into words in
// the user's language. Here it is only described in English for the installer's log.
#include <string>

enum class FailureClass {
    None,
    CheckUnreachable,     // the update server could not be reached
    CheckStatus,          // the update check was answered with HTTP status `code`
    CheckNothingOffered,  // the update check offered no usable setup (`file`: the one missing, when known)
    FileUnreachable,      // the server of `file` could not be reached when its size was asked
    FileStatus,           // `file` was answered with HTTP status `code`
    Interrupted,          // the transfer of `file` broke off `attempts` times in a row
    NoDiskSpace,          // `file` could not be written: no space left on the disk
    CannotWrite,          // `file` could not be written (`code`: the system's error number)
    JoinFailed,           // the parts of `file` could not be joined into it
    Untrusted,            // `file` is not signed by a trusted publisher (`rule`: which rule failed)
    SetupExitCode,        // the setup of `component` ended with code `code`
    SetupNotStarted,      // the setup of `component` (`file`) could not be started
    NotInstalled,         // every setup ended, yet the product's program is not in the install folder
    BadFileName,          // the address of a needed file names no plain file name (`file`: the name, shown safely)
    FileChanged,          // `file` changed on the server during its download (twice in a row)
    CheckTooLarge,        // the update server sent an answer larger than the check accepts
    ProxyAuthRequired,    // the proxy asked for credentials (407); `file` when a setup's transfer met it
    Damaged,              // the joined `file` does not match the digest the update check named
};

struct FailureReason {
    FailureClass kind = FailureClass::None;
    std::string file;       // a file name (UTF-8), no folder
    std::string component;  // the setup's display name (UTF-8)
    long code = 0;
    int attempts = 0;
    // Untrusted: the signature rule that failed, platform::TrustResultKey's text ("wrong-publisher",
    // "revoked", ...); empty otherwise.
    std::string rule;

    bool Failed() const { return kind != FailureClass::None; }
    bool operator==(const FailureReason& other) const {
        return kind == other.kind && file == other.file && component == other.component &&
               code == other.code && attempts == other.attempts && rule == other.rule;
    }
};

// A stable short name of the class ("file-status", ...), for the log and for tests.
const char* FailureClassName(FailureClass kind);
// One line for the installer's log: the class and every detail that is set.
std::string DescribeFailure(const FailureReason& reason);
