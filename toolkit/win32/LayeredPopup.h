#pragma once
// Win32 side only (includes <windows.h>): a borderless layered popup window shown from a
// premultiplied picture with UpdateLayeredWindow. Per-pixel alpha gives the smooth rounded
// corners and, since fully transparent pixels take no clicks, the hit-test shape as well, so no
// window region is set. Never included by a file that sees toolkit/WinDef.h.
#include <windows.h>

#include <vector>

#include "toolkit/win32/InputTranslator.h"
#include "toolkit/win32/Win32Shim.h"

namespace toolkit::win32 {

class CLayeredPopup : public IPopup {
public:
    // The registered window class of our popups.
    static const wchar_t* ClassName();
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Events of the window go to `events` (the desktop's, which outlives its windows).
    CLayeredPopup(HWND hwnd, const Box& box, std::vector<Event>& events);
    ~CLayeredPopup() override;

    void* Handle() const override { return m_hwnd; }
    void SetTitle(const std::wstring& title) override;
    void SetBounds(const Box& box) override;
    void Show(bool show, bool activate) override;
    void Minimize() override;
    void Restore() override;
    void SetOwner(const IPopup* owner) override;
    void Present(const std::uint32_t* pixels, int width, int height) override;
    bool SetIconFromPng(const std::string& path) override;

private:
    // The DIB section the picture is copied into, kept while the size stays (transitions
    // present many times a second).
    bool EnsureSurface(int width, int height);
    void FreeSurface();

    HWND m_hwnd;
    std::vector<Event>& m_events;
    InputState m_input;
    HDC m_hdcMemory = nullptr;
    HBITMAP m_hSurface = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    void* m_pSurfaceBits = nullptr;
    int m_nSurfaceWidth = 0;
    int m_nSurfaceHeight = 0;
    HICON m_hIcon = nullptr;
};

}  // namespace toolkit::win32
