#pragma once
// CConfigOLInteract runs the product's own setup program silently and follows it through the
// progress file it keeps writing in the temporary folder. Before that it ends a running copy of
// the product, makes the install folder, and checks the setup file's signature; a file whose
// signature does not verify is never started (GetRunOutcome gives RUN_SIGNATURE_REFUSED).
//
// Run, Wait and destruction happen on the install thread; the polling thread reads the progress
// every 100 ms and makes the progress callbacks.
#include <atomic>
#include <string>

#include "runners/OLInteract.h"

class CConfigOLInteract : public IOLInteract {
public:
    // The product's image name, ended before its setup program starts.
    static constexpr const wchar_t* kProductImageName = L"MoveloApp.exe";

    CConfigOLInteract(const std::wstring& setupPath, const std::wstring& progressPath,
                      const std::wstring& displayName, const InstallProgressFn& fnProgress);
    ~CConfigOLInteract() override;

    // Blocks until the setup program has ended. False only when its signature did not verify.
    bool Run() override;
    // Reads the copy "<progress file>1" of the progress file: the decimal number at the start of
    // its first 128 bytes (C runtime atof rules), reported through the callback. 0, with no
    // callback, when the progress file is missing, unreadable or empty. A number that is not
    // finite or lies outside 0..100 is ignored: no callback, and the last value accepted (0 at
    // first) is returned. Any thread.
    double GetProgress() override;

    // Ends the first running process (in ascending id order) whose image name equals
    // `imageName`, letter case ignored. True when one was ended.
    static bool EndProcessByName(const std::wstring& imageName);

    // The setup program's parameters, in this order: /progress="<tempDir>progress.txt"
    // /VERYSILENT /LOG="<installDir>/Innosetuplog.txt" /NORESTART /DIR="<installDir>"
    // /LANG=<language in lower case> agreeImprove=<1|0>, then " /installnet" when asked for.
    // The log file is joined to the folder with the platform's separator.
    // Paths are quoted so that they split back unchanged, even with quotes or backslashes in them.
    static std::wstring BuildParameters(const std::wstring& tempDir, const std::wstring& installDir,
                                        const std::wstring& language, bool experience, bool installNet);

private:
    void PollProgress();

    std::atomic<double> m_dLastProgress{0.0};
};
