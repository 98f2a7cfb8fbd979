#include "platform/KeepAwake.h"

#include "platform/InstallLog.h"
#include "platform/TextConv.h"

namespace platform {

// No desktop service is asked (logind's inhibitor would need D-Bus): the machine may sleep.
CKeepAwake::CKeepAwake(const std::wstring& reason, void* window) : m_pWindow(window) {
    LogEvent("power", "sleep and log-off not held off on this system (" + WideToUtf8(reason) + ")");
}

CKeepAwake::~CKeepAwake() = default;

}  // namespace platform
