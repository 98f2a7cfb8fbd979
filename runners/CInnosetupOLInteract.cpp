/*
 * Runs the .NET Framework installer with the chainer's section name after /pipe, and turns the
 * protocol's callbacks into this runner's progress and failure. Run checks the framework, the
 * signature and the section, and starts the process. It then hands the process and this object, as
 * observer, to MmioChainer::Run, which calls OnProgress, Send and Finished on the same thread.
 * Finished leaves its result in m_nResult, which Run reads after the loop returns to decide the
 * failure. m_dProgress holds the progress, so GetProgress can read it from any thread.
 */
#include "runners/CInnosetupOLInteract.h"

#include <chrono>
#include <cstdio>
#include <cwctype>

#include "platform/CommandLine.h"
#include "platform/InstallLog.h"
#include "platform/Process.h"
#include "platform/SignedImage.h"
#include "runners/ChainerLayout.h"
#include "runners/NetFrameworkCheck.h"
#include "runners/ProgressThrottle.h"
#include "state/InstallPublic.h"

namespace {

// One throttle for the whole process, built with 100 on first use and shared by every instance;
// ResetProgressStamp resets this same object.
CProgressThrottle& ProcessThrottle() {
    static CProgressThrottle throttle(100);
    return throttle;
}

// Milliseconds on the steady clock, which does not go back when the wall clock is changed, so the
// throttle's intervals stay non-negative.
uint64_t TickCountMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

CCInnosetupOLInteract::CCInnosetupOLInteract(const std::wstring& setupPath, const std::wstring& progressPath,
                                             const std::wstring& displayName,
                                             const InstallProgressFn& fnProgress)
    : IOLInteract(setupPath, progressPath, displayName, fnProgress), MmioChainer() {}

CCInnosetupOLInteract::~CCInnosetupOLInteract() = default;

bool CCInnosetupOLInteract::Run() {
    CInstallPublic* state = CInstallPublic::Instance();
    if (IsNetFrameworkAtLeast(kNetFramework452Release) || state->IsNetFrameworkSkipped()) {
        SetRunOutcome(RUN_SKIPPED);
        return false;
    }
    // Clears any failure left from an earlier run before the checks below can set a new one.
    SetFailure(FailureReason());
    std::unique_ptr<platform::CSignedImage> image;
    if (!LoadCheckedImage(image)) return false;
    if (Section() == nullptr) {
        // Without its section the installer could not be followed: it is not started blind.
        platform::LogEvent("setup", "the chainer's section could not be made");
        SetFailure(SetupFailure(FailureClass::SetupNotStarted));
        SetRunOutcome(RUN_START_FAILED);
        return false;
    }
    const std::wstring commandLine =
        L"\"" + m_strSetupPath + L"\" /q /verysilent /norestart /pipe " + SectionName();
    const std::vector<std::wstring> args = platform::SplitCommandLine(commandLine);
    LogCommandLine(args);
    std::unique_ptr<platform::CProcess> process = platform::CProcess::Start(*image, args);
    if (!process) {
        platform::LogEvent("setup", "could not be started");
        SetFailure(SetupFailure(FailureClass::SetupNotStarted));
        SetRunOutcome(RUN_START_FAILED);
        return false;
    }
    // Reset so that a result from an earlier run cannot remain; every way out of MmioChainer::Run
    // calls Finished, which overwrites it.
    m_nResult.store(chainer::kResultOk);
    MmioChainer::Run(*process, *this);
    // The chainer's result, and the exit code when the process has ended by now.
    const int32_t result = m_nResult.load();
    const bool ended = process->Wait(0);
    platform::LogEventF("setup", "result 0x%08X, %s %d", static_cast<unsigned>(result),
                        ended ? "ended with code" : "still running, code", ended ? process->ExitCode() : 0);
    // A nonzero exit code of an ended process is preferred to the chainer's result: a chain result
    // of kResultFail with exit code 5 records 5, while exit code 0 or a process still running
    // records the chainer's result.
    if (result != chainer::kResultOk)
        SetFailure(SetupFailure(FailureClass::SetupExitCode,
                                ended && process->ExitCode() != 0 ? process->ExitCode() : result));
    // Even a failed chain counts as completed here; only the failure set above tells it apart.
    SetRunOutcome(RUN_COMPLETED);
    return true;
}

double CCInnosetupOLInteract::GetProgress() {
    return m_dProgress.load();
}

void CCInnosetupOLInteract::OnProgress(uint8_t progress) {
    if (!ProcessThrottle().Pass(TickCountMs())) return;
    // The byte maps 0..255 onto 0..100: 51 gives 20, 255 gives 100.
    const double percent = progress / 255.0 * 100.0;
    m_dProgress.store(percent);
    ReportProgress(percent);
}

void CCInnosetupOLInteract::Finished(int32_t result) {
    m_nResult.store(result);
    m_dProgress.store(100.0);
    ReportProgress(100.0);
}

uint32_t CCInnosetupOLInteract::Send(uint32_t code, const uint8_t*, uint32_t) {
    std::printf("recieved message: %d\n", static_cast<int>(code));
    std::fflush(stdout);
    if (code != chainer::kMsgFilesInUse) return 0;
    for (;;) {
        // A missing prompt answers N, which ends the loop on the first pass; a prompt that keeps
        // giving other letters keeps the install thread here.
        const wchar_t answer = m_pPrompt ? m_pPrompt->AskFilesInUse(GetReportedName()) : L'N';
        switch (std::towupper(answer)) {
            case L'Y':
                return chainer::kAnswerYes;
            case L'N':
                return chainer::kAnswerNo;
            case L'R':
                return chainer::kAnswerRetry;
            default:
                break;  // not an answer: ask again
        }
    }
}

void CCInnosetupOLInteract::ResetProgressStamp() {
    ProcessThrottle().Reset();
}
