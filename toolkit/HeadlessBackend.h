#pragma once
// The backend with no display: windows exist only as their back buffers in memory, input comes
// only from the test driver (through the toolkit's queue), the screen is a rectangle of our
// choosing and the clipboard a string. Waiting is a condition variable.
#include <condition_variable>
#include <mutex>

#include "toolkit/Backend.h"

class CHeadlessBackend : public IBackend {
public:
    // The default screen: 1920 by 1080, with a 40-pixel panel at the bottom.
    CHeadlessBackend();

    const char* Name() const override { return "headless"; }
    std::unique_ptr<IBackendWindow> CreateNativeWindow(HWND hWnd, const std::wstring& strTitle,
                                                       const RECT& rcScreen) override;
    void PumpEvents(std::vector<CInputEvent>& vecOut) override;
    void WaitForEvents(int nTimeoutMs) override;
    void Wake() override;
    void GetScreen(HWND hWnd, RECT& rcMonitor, RECT& rcWork) override;
    bool GetMousePosition(POINT& pt) override;
    double DesktopScale() override { return m_dDesktopScale; }
    std::wstring GetClipboardText() override;
    void SetClipboardText(const std::wstring& strText) override;

    // Sets the screen and its work area (UI thread).
    void SetScreen(const RECT& rcMonitor, const RECT& rcWork);
    // The desktop scale it reports (1 unless set; UI thread, before windows exist).
    void SetDesktopScale(double dScale) { m_dDesktopScale = dScale; }

private:
    std::mutex m_mtx;
    std::condition_variable m_cv;
    bool m_bWoken = false;
    RECT m_rcMonitor;
    RECT m_rcWork;
    std::wstring m_strClipboard;
    double m_dDesktopScale = 1.0;
};
