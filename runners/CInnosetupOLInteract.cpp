#include "runners/CInnosetupOLInteract.h"

#include <chrono>
#include <cstdio>
#include <cwctype>

#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "platform/SignedImage.h"
#include "runners/ChainerLayout.h"
#include "runners/NetFrameworkCheck.h"
#include "runners/ProgressThrottle.h"
#include "state/InstallPublic.h"

namespace {

CProgressThrottle& ProcessThrottle() {
    static CProgressThrottle throttle(100);
    return throttle;
}

uint64_t TickCountMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

CCInnosetupOLInteract::CCInnosetupOLInteract(const std::wstring& setupPath, const std::wstring& progressPath,
                                             const std::wstring& displayName,
                                             const InstallProgressFn& fnProgress)
    : IOLInteract(setupPath, progressPath, displayName, fnProgress), MmioChainer(kSectionName, kEventName) {}

CCInnosetupOLInteract::~CCInnosetupOLInteract() = default;

bool CCInnosetupOLInteract::Run() {
    CInstallPublic* state = CInstallPublic::Instance();
    if (IsNetFrameworkAtLeast(kNetFramework452Release) || state->IsNetFrameworkSkipped()) {
        SetRunOutcome(RUN_SKIPPED);
        return false;
    }
    std::unique_ptr<platform::CSignedImage> image;
    if (platform::CSignedImage::Load(m_strSetupPath, state->GetSigningRoots(), image) !=
        platform::TrustResult::Trusted) {
        SetRunOutcome(RUN_SIGNATURE_REFUSED);
        return false;
    }
    const std::wstring commandLine =
        L"\"" + m_strSetupPath + L"\" /q /verysilent /norestart /pipe " + std::wstring(kSectionName);
    std::unique_ptr<platform::CProcess> process =
        platform::CProcess::Start(*image, platform::SplitCommandLine(commandLine));
    if (!process) {
        SetRunOutcome(RUN_START_FAILED);
        return false;
    }
    MmioChainer::Run(*process, *this);
    SetRunOutcome(RUN_COMPLETED);
    return true;
}

double CCInnosetupOLInteract::GetProgress() {
    return m_dProgress.load();
}

void CCInnosetupOLInteract::OnProgress(uint8_t progress) {
    if (!ProcessThrottle().Pass(TickCountMs())) return;
    const double percent = progress / 255.0 * 100.0;
    m_dProgress.store(percent);
    ReportProgress(percent);
}

void CCInnosetupOLInteract::Finished(int32_t) {
    m_dProgress.store(100.0);
    ReportProgress(100.0);
}

uint32_t CCInnosetupOLInteract::Send(uint32_t code, const uint8_t*, uint32_t) {
    std::printf("recieved message: %d\n", static_cast<int>(code));
    std::fflush(stdout);
    if (code != chainer::kMsgFilesInUse) return 0;
    for (;;) {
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
