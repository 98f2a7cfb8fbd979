#include <algorithm>
#include <chrono>

#include "platform/Process.h"

namespace platform {

WaitOutcome WaitForProcessOrEvent(CProcess& process, CNamedEvent& event, unsigned timeoutMs) {
    // A process and a semaphore cannot be waited on together: wait on the event in short slices
    // and look at the process between them.
    constexpr unsigned kSliceMs = 10;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (process.Wait(0)) return WaitOutcome::ProcessEnded;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        const unsigned spent = static_cast<unsigned>(elapsed.count());
        const bool last = timeoutMs != kWaitInfinite && spent >= timeoutMs;
        const unsigned slice =
            timeoutMs == kWaitInfinite ? kSliceMs : (last ? 0 : std::min(kSliceMs, timeoutMs - spent));
        if (event.Wait(slice)) return WaitOutcome::EventSignalled;
        if (last) return WaitOutcome::TimedOut;
    }
}

}  // namespace platform
