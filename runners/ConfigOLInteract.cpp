/*
 * Runs the product's setup program with silent parameters and follows it through the progress file
 * it writes. Run ends the running product, makes the install folder, verifies the setup image and
 * starts it, then waits on the install thread. Meanwhile a worker thread calls GetProgress every
 * 100 ms until Run sets m_bStop or the progress reaches 100. GetProgress never reads the setup's
 * file in place: it copies it to a sibling file with links refused and parses the copy with
 * C-locale rules. m_dLastProgress keeps the last accepted percentage for rejected reads.
 */
#include "runners/ConfigOLInteract.h"

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <memory>

#include "platform/CommandLine.h"
#include "platform/FileDescriptor.h"
#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ProcessList.h"
#include "platform/SignedImage.h"
#include "platform/TextConv.h"
#include "state/InstallPublic.h"

namespace {

constexpr size_t kProgressBytes = 128;
constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr unsigned kEndProcessWaitMs = 2000;

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Copies a regular file to a new file; neither end follows a link, and the target must not exist.
bool CopyWithoutLinks(const std::filesystem::path& from, const std::filesystem::path& to) {
    platform::CFileDescriptor source(
        platform::OpenFile(from, platform::FileMode::Read, platform::FileLinks::Refuse));
    // A source that is missing, a link, or anything but a regular file (a directory, a pipe) is
    // not copied.
    struct stat st {};
    if (source.Get() < 0 || ::fstat(source.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // CreateNew with links refused fails when anything already exists at the target, so the caller
    // must remove the old copy first; the new file is open to the owner only.
    platform::CFileDescriptor target(platform::OpenFile(to, platform::FileMode::CreateNew,
                                                        platform::FileLinks::Refuse,
                                                        platform::FileAccessRights::OwnerOnly));
    if (target.Get() < 0) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(source.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!platform::WriteAll(target.Get(), buffer, static_cast<size_t>(n))) return false;
    }
}

// The C runtime's atof, independent of the process locale's decimal point.
double ParseLeadingNumber(const char* text) {
#ifdef _WIN32
    // One C locale per process, made on first use, so that "37.5" parses as 37.5 even where the
    // process locale uses a decimal comma.
    static const _locale_t cLocale = ::_create_locale(LC_ALL, "C");
    return ::_strtod_l(text, nullptr, cLocale);
#else
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return ::strtod_l(text, nullptr, cLocale);
#endif
}

}  // namespace

CConfigOLInteract::CConfigOLInteract(const std::wstring& setupPath, const std::wstring& progressPath,
                                     const std::wstring& displayName, const InstallProgressFn& fnProgress)
    : IOLInteract(setupPath, progressPath, displayName, fnProgress) {}

CConfigOLInteract::~CConfigOLInteract() {
    StopWorker();
}

bool CConfigOLInteract::Run() {
    StopWorker();  // a runner run twice: the first polling has ended
    m_bStop = false;
    // The running product is ended before its setup starts; whether one was found or ended does
    // not stop the run.
    EndProcessByName(kProductImageName);

    CInstallPublic* state = CInstallPublic::Instance();
    const std::wstring installDir = state->GetInstallDir();
    const std::wstring tempDir = state->GetTempDir();
    std::error_code ec;
    std::filesystem::create_directories(platform::ToPath(installDir), ec);

    SetFailure(FailureReason());
    std::unique_ptr<platform::CSignedImage> image;
    if (!LoadCheckedImage(image)) return false;

    const std::wstring parameters = BuildParameters(tempDir, installDir, state->GetLanguage(),
                                                    state->GetExperience(), !state->IsNetFrameworkSkipped());
    // The setup path is the first argument on its own, so spaces in it cannot split it; the
    // parameters are split back into single arguments.
    std::vector<std::wstring> args{m_strSetupPath};
    for (std::wstring& arg : platform::SplitArguments(parameters)) args.push_back(std::move(arg));
    LogCommandLine(args);
    std::unique_ptr<platform::CProcess> process = platform::CProcess::Start(*image, args);

    // The worker starts after the start attempt and before Run blocks, so it polls while the setup
    // runs.
    m_thWorker = std::thread([this] { PollProgress(); });
    // A setup that could not start leaves nothing to wait for; the polling then ends at once.
    if (process) process->Wait(platform::kWaitInfinite);
    // Tells the worker to stop once the setup has ended, even if the file never showed 100.
    m_bStop = true;
    if (!process) {
        platform::LogEvent("setup", "could not be started");
        SetFailure(SetupFailure(FailureClass::SetupNotStarted));
    } else {
        platform::LogEventF("setup", "ended with code %d", process->ExitCode());
        if (process->ExitCode() != 0)
            SetFailure(SetupFailure(FailureClass::SetupExitCode, process->ExitCode()));
    }
    SetRunOutcome(process ? RUN_COMPLETED : RUN_START_FAILED);
    // True even when the setup did not start or ended with a nonzero code; those show only in the
    // failure and the outcome.
    return true;
}

void CConfigOLInteract::PollProgress() {
    while (!m_bStop) {
        // Reaching 100 ends the polling even while the process still runs.
        if (GetProgress() >= 100) {
            m_bStop = true;
            return;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

double CConfigOLInteract::GetProgress() {
    if (m_strProgressPath.empty()) return 0;
    const std::filesystem::path progress = platform::ToPath(m_strProgressPath);
    const std::filesystem::path copy = platform::ToPath(m_strProgressPath + L"1");
    std::error_code ec;
    std::filesystem::remove(copy, ec);  // removes a link itself, never what it points to
    // Whatever the copy's outcome, the read below decides: no copy gives 0.
    CopyWithoutLinks(progress, copy);

    platform::CFileDescriptor in(
        platform::OpenFile(copy, platform::FileMode::Read, platform::FileLinks::Refuse));
    if (in.Get() < 0) return 0;
    // One byte more than is read and all zero, so the text is always terminated for the parse.
    char text[kProgressBytes + 1] = {};
    size_t got = 0;
    while (got < kProgressBytes) {
        const ssize_t n = ::read(in.Get(), text + got, kProgressBytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got == 0) return 0;
    // Parsing stops at the first character that is not part of a number: "42.5%" gives 42.5, and
    // text with no leading number gives 0.
    const double value = ParseLeadingNumber(text);
    // The file is the setup's to write: "nan", "inf", 1e10 or -5 would reach an int cast on the
    // page, so only a percentage counts and anything else leaves the last one standing.
    if (!std::isfinite(value) || value < 0.0 || value > 100.0) return m_dLastProgress.load();
    m_dLastProgress.store(value);
    ReportProgress(value);
    return value;
}

bool CConfigOLInteract::EndProcessByName(const std::wstring& imageName) {
    std::vector<platform::ProcessEntry> processes;
    if (!platform::SnapshotProcesses(processes)) return false;
    const std::wstring wanted = Lower(imageName);
    for (const platform::ProcessEntry& entry : processes) {
        // Only the first match is ended and its result returned at once; later processes with the
        // same name keep running.
        if (Lower(entry.strImageName) == wanted) return platform::EndProcess(entry, kEndProcessWaitMs);
    }
    return false;
}

std::wstring CConfigOLInteract::BuildParameters(const std::wstring& tempDir, const std::wstring& installDir,
                                                const std::wstring& language, bool experience,
                                                bool installNet) {
    using platform::QuoteArgument;
    // With tempDir "/tmp/", installDir "/opt/app" and language "EN" this gives /progress= with the
    // quoted "/tmp/progress.txt", /LOG= with the quoted "/opt/app/Innosetuplog.txt" (separator
    // added), /DIR= with the quoted "/opt/app" and /LANG=en; tempDir gets no separator, so it must
    // end with one.
    std::wstring parameters =
        L"/progress=" + QuoteArgument(tempDir + L"progress.txt") + L" /VERYSILENT /LOG=" +
        QuoteArgument(platform::WithTrailingSeparator(installDir) + L"Innosetuplog.txt") +
        L" /NORESTART /DIR=" + QuoteArgument(installDir) + L" /LANG=" + Lower(language) + L" agreeImprove=" +
        (experience ? L"1" : L"0");
    if (installNet) parameters += L" /installnet";
    return parameters;
}
