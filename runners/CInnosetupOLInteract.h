#pragma once
// CCInnosetupOLInteract runs the .NET Framework installer quietly and follows it through the
// chainer protocol, with a section and event named afresh for each run (the section's name goes
// on the installer's command line after "/pipe", the event's in the section). It runs the installer only
// when the machine lacks .NET Framework 4.5.2 and Config.ini's install_netframe is not 1, and
// only when the installer's signature verifies. The section, events and mutex exist from
// construction to destruction.
//
// Everything, the protocol loop and the observer calls included, runs on the install thread.
// The files-in-use question goes to the prompt given with SetFilesInUsePrompt, on that thread,
// which waits for the answer.
#include <atomic>
#include <memory>
#include <string>

#include "runners/FilesInUsePrompt.h"
#include "runners/MmioChainer.h"
#include "runners/OLInteract.h"
#include "runners/ProgressObserver.h"

class CCInnosetupOLInteract : public IOLInteract, public MmioChainer, public IProgressObserver {
public:
    CCInnosetupOLInteract(const std::wstring& setupPath, const std::wstring& progressPath,
                          const std::wstring& displayName, const InstallProgressFn& fnProgress);
    ~CCInnosetupOLInteract() override;

    // Blocks until the protocol loop ends. False when nothing ran: the framework is present or
    // not wanted (RUN_SKIPPED), the signature did not verify (RUN_SIGNATURE_REFUSED), or the
    // process could not be started (RUN_START_FAILED).
    bool Run() override;
    // The last reported progress, 0 to 100. Any thread.
    double GetProgress() override;

    // Reports byte / 255 * 100, at most once per 100 ms across the whole process; the first call
    // of the process only starts the clock.
    void OnProgress(uint8_t progress) override;
    // Progress becomes 100 and is reported; the result itself is judged by the message manager.
    void Finished(int32_t result) override;
    // Writes "recieved message: <code>" to standard output. Answers 0, except to the files-in-use
    // question: 6, 7 or 4 for the prompt's Y, N or R (asked again until it gives one of them).
    uint32_t Send(uint32_t code, const uint8_t* data, uint32_t length) override;

    // Null: the question is answered N. Call before Run.
    void SetFilesInUsePrompt(std::shared_ptr<IFilesInUsePrompt> prompt) { m_pPrompt = std::move(prompt); }

    // Forgets the process-wide time stamp of OnProgress, as at process start (tests).
    static void ResetProgressStamp();

private:
    std::atomic<double> m_dProgress{0.0};
    std::atomic<int32_t> m_nResult{0};  // the chainer's result given to Finished
    std::shared_ptr<IFilesInUsePrompt> m_pPrompt;
};
