#pragma once
// The backend on SDL2: borderless native windows (shaped ones where the display supports them,
// for rounded corners), the back buffer copied to the window surface, SDL's event queue for
// input, and a private SDL event to wake the UI thread from other threads.
// Notes from measuring on X11: SDL_HINT_FRAMEBUFFER_ACCELERATION must be "0" before the video
// starts (otherwise SDL re-creates the X window on first use of its surface, which drops the
// window shape and draws several times slower); without a window manager nothing else moves or
// focuses windows, so dragging and activation are done by the toolkit itself. While the button
// is held the pointer is polled (every 10 ms), since SDL reports no motion while a dragged
// window keeps its place under the pointer.
#include <SDL.h>

#include <map>

#include "toolkit/Backend.h"

class CSdlBackend : public IBackend {
public:
    // Starts SDL's video with the named driver ("x11", "wayland", "dummy", ...), or, with null,
    // with x11 and then wayland. Null when none starts.
    static std::unique_ptr<IBackend> Create(const char* pszVideoDriver);
    ~CSdlBackend() override;

    const char* Name() const override { return m_strName.c_str(); }
    std::unique_ptr<IBackendWindow> CreateNativeWindow(HWND hWnd, const std::wstring& strTitle,
                                                       const RECT& rcScreen) override;
    void PumpEvents(std::vector<CInputEvent>& vecOut) override;
    void WaitForEvents(int nTimeoutMs) override;
    void Wake() override;
    void GetScreen(HWND hWnd, RECT& rcMonitor, RECT& rcWork) override;
    bool GetMousePosition(POINT& pt) override;
    std::wstring GetClipboardText() override;
    void SetClipboardText(const std::wstring& strText) override;

    // Called by the native windows (UI thread).
    void Register(Uint32 nWindowId, HWND hWnd, SDL_Window* pWindow);
    void Unregister(Uint32 nWindowId);

private:
    CSdlBackend() = default;
    void Translate(const SDL_Event& e, std::vector<CInputEvent>& vecOut);
    void PollPressedPointer(std::vector<CInputEvent>& vecOut);

    std::string m_strName;
    Uint32 m_nWakeEvent = 0;
    std::map<Uint32, HWND> m_mapWindows;
    std::map<HWND, SDL_Window*> m_mapSdlWindows;
    // While the left button is held the pointer is followed by polling: SDL drops motion whose
    // position relative to the window repeats, which is exactly what a dragged window produces.
    HWND m_hPressed = nullptr;
    POINT m_ptLastPointer;
};
