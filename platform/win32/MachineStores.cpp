// Signature checks take the machine's stores unless the process is known to run unelevated.
#include <windows.h>

#include "platform/SignaturePolicy.h"
#include "platform/win32/DesktopShellStart.h"

namespace platform {

bool ShouldUseMachineStores() {
    return ProcessElevation() != Elevation::NotElevated;
}

}  // namespace platform
