#pragma once
// MmioChainer: the side of the chainer protocol that starts the chained installer. It makes the
// section (65536 bytes), the event, the "_send" event and the "_mutex" mutex fresh, writes the
// start values, and runs the protocol loop that follows the installer to its end. The installer
// learns the section's name from its command line and the event's from the section, so the names
// are made new for each run: a program that created fixed names first cannot stand in the way.
// Used by one thread (the install thread).
#include <string>

#include "runners/MmioChainerBase.h"
#include "runners/ProgressObserver.h"

namespace platform {
class CProcess;
}

class MmioChainer : public MmioChainerBase {
public:
    // Objects that cannot be made stay missing; with no section IsDone is true at once.
    // Names made fresh for this chain (FreshObjectName).
    MmioChainer();
    MmioChainer(const std::wstring& sectionName, const std::wstring& eventName);
    ~MmioChainer() override;

    // Until both finished flags are set: waits up to 100 ms for the process or the event; on the
    // event reports the progress and answers a pending message through the observer. When the
    // process ends first, Finished gets the result (kResultFail for a result still kResultPending) and the
    // loop ends; when the flags are set, Finished gets GetResult. A section lost on the way
    // (another process shrank it) ends the loop at once with kResultFail; the process is left running.
    void Run(platform::CProcess& process, IProgressObserver& observer);

    // The section's name, for the installer's command line.
    const std::wstring& SectionName() const { return m_strSectionName; }

private:
    void WriteStartValues(const std::wstring& eventName);

    std::wstring m_strSectionName;
};
