#pragma once
// IOLInteract: a runner starts one downloaded setup program, follows it to its end and reports
// its progress in percent, under the display name when there is one, else under the setup path.
//
// The install thread calls Run, then Wait, then destroys the runner; progress callbacks come from
// that thread or from the runner's polling thread. After Run, GetRunOutcome tells what happened,
// so the install thread can tell a setup file refused for its signature (the installation has
// failed) from a runner that had nothing to do (Run gives false in both cases).
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "state/FailureReason.h"

namespace platform {
class CSignedImage;
struct SignaturePolicy;
}  // namespace platform

// The signature policy for a setup program: the administrator's publisher pins for the product
// setup or the framework installer, else the built-in ones when the roots are the system's (a root
// set of the administrator's own names whom to trust by itself); the revocation policy; the
// machine's stores when elevated.
platform::SignaturePolicy SetupSignaturePolicy(bool framework);

using InstallProgressFn = std::function<void(const std::wstring& name, const double percent)>;

enum E_RUN_OUTCOME {
    RUN_NOT_STARTED = 0,        // Run has not been called
    RUN_SKIPPED = 1,            // nothing to do (the .NET Framework is present or not wanted)
    RUN_SIGNATURE_REFUSED = 2,  // the setup file's signature did not verify: nothing was started
    RUN_START_FAILED = 3,       // the checked setup program could not be started
    RUN_COMPLETED = 4,          // the setup program ran and has ended
};

class IOLInteract {
public:
    IOLInteract(std::wstring setupPath, std::wstring progressPath, std::wstring displayName,
                InstallProgressFn fnProgress);
    // Stops and joins the worker if it still runs. Runners that start one stop it in their own
    // destructor first, since the worker calls into them.
    virtual ~IOLInteract();
    IOLInteract(const IOLInteract&) = delete;
    IOLInteract& operator=(const IOLInteract&) = delete;

    // Starts the setup program and returns when it has ended; false when it was not run.
    virtual bool Run() = 0;
    // Waits for the worker thread when there is one; returns at once otherwise.
    virtual void Wait();
    // The setup's current progress, 0 to 100.
    virtual double GetProgress() = 0;

    E_RUN_OUTCOME GetRunOutcome() const { return m_eOutcome.load(); }
    // True when the last Run refused the setup file because its signature did not verify.
    bool RefusedSignature() const { return GetRunOutcome() == RUN_SIGNATURE_REFUSED; }
    // Why the last Run did not install: a refused signature, a setup that could not be started or
    // that ended with a code other than 0. No failure before Run, after a skip or a clean end.
    FailureReason GetFailure() const;

    // The display name, or the setup path when the display name is empty.
    const std::wstring& GetReportedName() const;
    const std::wstring& GetSetupPath() const { return m_strSetupPath; }
    const std::wstring& GetProgressPath() const { return m_strProgressPath; }
    const std::wstring& GetDisplayName() const { return m_strDisplayName; }

protected:
    void SetRunOutcome(E_RUN_OUTCOME outcome) { m_eOutcome.store(outcome); }
    void SetFailure(FailureReason failure);
    // Reads the setup file and checks its signature against the trusted roots, with one log line
    // (signer and result). On a refusal the outcome and the failure say so, and false comes back.
    bool LoadCheckedImage(std::unique_ptr<platform::CSignedImage>& image);
    // The failure of a setup that could not be started, or ended with `exitCode` (0: none).
    FailureReason SetupFailure(FailureClass kind, long exitCode = 0) const;
    // One log line with the setup's arguments (they hold paths and choices, never secrets).
    void LogCommandLine(const std::vector<std::wstring>& args) const;
    void ReportProgress(double percent) const;
    void StopWorker();

    std::wstring m_strSetupPath;
    std::wstring m_strProgressPath;
    std::wstring m_strDisplayName;
    std::thread m_thWorker;
    std::atomic<bool> m_bStop{false};
    InstallProgressFn m_fnProgress;

private:
    std::atomic<E_RUN_OUTCOME> m_eOutcome{RUN_NOT_STARTED};
    mutable std::mutex m_mtxFailure;
    FailureReason m_failure;
};
