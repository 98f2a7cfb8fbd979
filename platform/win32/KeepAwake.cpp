/*
 * Holds off system sleep, and log-off too when a window is given, for one object's lifetime. The
 * constructor records which requests Windows granted, and the destructor undoes only those.
 */
#include "platform/KeepAwake.h"

#include <windows.h>

#include "platform/InstallLog.h"
#include "platform/TextConv.h"

namespace platform {

CKeepAwake::CKeepAwake(const std::wstring& reason, void* window) : m_pWindow(window) {
    m_bSleep = ::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) != 0;
    if (m_pWindow != nullptr)
        m_bLogoff = ::ShutdownBlockReasonCreate(static_cast<HWND>(m_pWindow), reason.c_str());
    LogEventF("power", "sleep %s, log-off %s (%s)", m_bSleep ? "held off" : "not held off (refused)",
              m_pWindow == nullptr ? "not held off (no window)"
              : m_bLogoff          ? "held off"
                                   : "not held off (refused)",
              WideToUtf8(reason).c_str());
}

CKeepAwake::~CKeepAwake() {
    if (m_bLogoff) ::ShutdownBlockReasonDestroy(static_cast<HWND>(m_pWindow));
    // ES_CONTINUOUS alone clears the system-required flag set above, so the machine may sleep
    // again.
    if (m_bSleep) ::SetThreadExecutionState(ES_CONTINUOUS);
    LogEvent("power", "sleep and log-off released");
}

}  // namespace platform
