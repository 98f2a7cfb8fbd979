/*
 * Shared plumbing for the runners: the signature policy for a setup program, the signature check
 * of the setup file before anything starts, the run outcome and failure, progress under the
 * reported name, and the command-line log line. The failure sits behind its own mutex, so one
 * thread can set it while another reads it. StopWorker and Wait both join the worker thread, so
 * they block until it ends.
 */
#include "runners/OLInteract.h"

#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "platform/SignaturePolicy.h"
#include "platform/SignedImage.h"
#include "platform/TextConv.h"
#include "runners/MmioChainerBase.h"
#include "state/InstallPublic.h"

namespace {

// Logs and failures carry only the file name, in UTF-8, without its folder.
std::string FileName(const std::wstring& path) {
    return platform::WideToUtf8(platform::FileNameOfPath(path));
}

// The publisher pins the administrator set for the product setup or the framework installer;
// empty: the built-in default.
std::wstring PublisherOverride(bool framework) {
    const CInstallPublic* state = CInstallPublic::Instance();
    return framework ? state->GetFrameworkPublisher() : state->GetProductPublisher();
}

std::wstring RevocationOfflineSetting() {
    return CInstallPublic::Instance()->GetRevocationOffline();
}

}  // namespace

// The administrator's publisher setting wins. The built-in pins apply only when that setting is
// empty and the administrator gave no roots, so an administrator's root set alone leaves the pins
// empty and accepts any publisher under those roots.
platform::SignaturePolicy SetupSignaturePolicy(bool framework) {
    const CInstallPublic* state = CInstallPublic::Instance();
    platform::SignaturePolicy policy;
    policy.roots = state->GetSigningRoots();
    const std::wstring pins = PublisherOverride(framework);
    if (!pins.empty())
        policy.pins = platform::ParsePublisherPins(pins);
    else if (policy.roots.empty())
        policy.pins = platform::ParsePublisherPins(framework ? platform::kFrameworkPublisherPins
                                                             : platform::kProductPublisherPins);
    policy.revocationOffline = platform::ParseRevocationOffline(RevocationOfflineSetting());
    policy.useMachineStores = platform::ShouldUseMachineStores();
    return policy;
}

IOLInteract::IOLInteract(std::wstring setupPath, std::wstring progressPath, std::wstring displayName,
                         InstallProgressFn fnProgress)
    : m_strSetupPath(std::move(setupPath)),
      m_strProgressPath(std::move(progressPath)),
      m_strDisplayName(std::move(displayName)),
      m_fnProgress(std::move(fnProgress)) {}

IOLInteract::~IOLInteract() {
    StopWorker();
}

void IOLInteract::Wait() {
    if (m_thWorker.joinable()) m_thWorker.join();
}

const std::wstring& IOLInteract::GetReportedName() const {
    return m_strDisplayName.empty() ? m_strSetupPath : m_strDisplayName;
}

void IOLInteract::ReportProgress(double percent) const {
    if (m_fnProgress) m_fnProgress(GetReportedName(), percent);
}

void IOLInteract::StopWorker() {
    // The flag is set before the join, so a worker that watches m_bStop can return and let the
    // join finish.
    m_bStop = true;
    if (m_thWorker.joinable()) m_thWorker.join();
}

FailureReason IOLInteract::GetFailure() const {
    std::lock_guard<std::mutex> lock(m_mtxFailure);
    return m_failure;
}

void IOLInteract::SetFailure(FailureReason failure) {
    std::lock_guard<std::mutex> lock(m_mtxFailure);
    m_failure = std::move(failure);
}

bool IOLInteract::LoadCheckedImage(std::unique_ptr<platform::CSignedImage>& image) {
    // The framework installer is the runner that speaks the chainer protocol.
    const bool framework = dynamic_cast<const MmioChainerBase*>(this) != nullptr;
    // The framework flag picks both the pin set and the log text below.
    const platform::SignaturePolicy policy = SetupSignaturePolicy(framework);
    std::string signer;
    platform::TrustResult result;
    {
        // The policy scope object lives only across the Load call and ends before the log line.
        const platform::CSignaturePolicyScope scope(policy);
        result = platform::CSignedImage::Load(m_strSetupPath, policy.roots, image, &signer);
    }
    // This line is written for every result, so the signer of a refused file is always in the log.
    platform::LogEventF("signature", "%s signer=\"%s\" result=%s publisher=%s stores=%s",
                        FileName(m_strSetupPath).c_str(), signer.c_str(), platform::TrustResultName(result),
                        policy.pins.empty() ? "any under the roots"
                        : framework         ? "framework pin"
                                            : "product pin",
                        policy.useMachineStores ? "machine" : "user");
    // Any result other than Trusted sets the outcome before the failure and gives false, so no
    // setup is started from this image.
    if (result == platform::TrustResult::Trusted) return true;
    SetRunOutcome(RUN_SIGNATURE_REFUSED);
    FailureReason failure;
    failure.kind = FailureClass::Untrusted;
    failure.file = FileName(m_strSetupPath);
    failure.component = platform::WideToUtf8(m_strDisplayName);
    // The failure keeps TrustResultKey's stable text, while the log line above used
    // TrustResultName.
    failure.rule = platform::TrustResultKey(result);
    SetFailure(failure);
    return false;
}

FailureReason IOLInteract::SetupFailure(FailureClass kind, long exitCode) const {
    FailureReason failure;
    failure.kind = kind;
    failure.file = FileName(m_strSetupPath);
    // With no display name, the reported name is the setup path, so the component falls back to
    // the file name. For example, "C:\dl\setup.exe" with an empty display name gives "setup.exe".
    failure.component = platform::WideToUtf8(
        GetReportedName() == m_strSetupPath ? platform::FileNameOfPath(m_strSetupPath) : m_strDisplayName);
    failure.code = exitCode;
    return failure;
}

void IOLInteract::LogCommandLine(const std::vector<std::wstring>& args) const {
    std::wstring line;
    for (const std::wstring& arg : args) {
        // A space goes only between arguments, and arguments are not quoted. For example,
        // {"setup.exe", "/q"} logs "start setup.exe /q", and an argument holding a space reads as
        // two.
        if (!line.empty()) line += L' ';
        line += arg;
    }
    platform::LogEvent("setup", "start " + platform::WideToUtf8(line));
}
