#pragma once
// Holds off sleep, and tells Windows why the session should not end yet, for as long as the
// object lives: made when a download or a setup starts, destroyed when it ends (whatever way it
// ends). Windows: SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) on the thread that
// makes the object, and with a window ShutdownBlockReasonCreate(window, reason). The sleep hold
// belongs to that thread, so the object is destroyed on the thread that made it. Linux: nothing is
// held (no service of the desktop's is asked); the object only logs. The log says what was held
// and what was released.
#include <string>

namespace platform {

class CKeepAwake {
public:
    // `reason`: the translated text Windows shows at log-off beside the window; `window`: the
    // top-level window (an HWND) to show it beside, or nullptr for the sleep hold alone.
    explicit CKeepAwake(const std::wstring& reason, void* window = nullptr);
    ~CKeepAwake();
    CKeepAwake(const CKeepAwake&) = delete;
    CKeepAwake& operator=(const CKeepAwake&) = delete;

    // Whether the system granted the sleep hold, and the log-off reason.
    bool HoldsSleep() const { return m_bSleep; }
    bool HoldsLogoff() const { return m_bLogoff; }

private:
    void* m_pWindow = nullptr;
    bool m_bSleep = false;
    bool m_bLogoff = false;
};

}  // namespace platform
