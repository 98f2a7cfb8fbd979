#pragma once
// The seam between the toolkit's backend and Win32's windows. The toolkit's own Windows-like
// types (toolkit/WinDef.h) and <windows.h> cannot meet in one file, so Win32Backend.cpp sees the
// toolkit and this header, Win32Desktop.cpp and Win32Popup.cpp see <windows.h> and this header,
// and only plain integers, pointers and strings cross. Win32 handles travel as void*.
// UI thread only, except IDesktop::Wake.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace toolkit::win32 {

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// One piece of input for one of our windows, in screen pixels.
struct Event {
    enum class Kind {
        MouseMove,
        MouseDown,  // left button
        MouseUp,
        MouseWheel,
        MouseLeave,
        KeyDown,
        KeyUp,
        Text,
        Close,
        Moved,  // moved by someone else (x, y: the new top-left corner)
        FocusLost,
        FocusGained,
        Restored,
    };
    static constexpr int kShift = 1;
    static constexpr int kCtrl = 2;
    static constexpr int kAlt = 4;

    Kind kind = Kind::MouseMove;
    void* window = nullptr;  // the HWND
    int x = 0;               // in the window (Moved: on the screen)
    int y = 0;
    int screenX = 0;
    int screenY = 0;
    int key = 0;  // Win32 virtual key
    int mods = 0;
    int wheel = 0;  // whole notches, positive away from the user
    std::wstring text;
};

// A hidden layered popup window (WS_POPUP, WS_EX_LAYERED), shown from premultiplied pixels.
class IPopup {
public:
    virtual ~IPopup() = default;
    virtual void* Handle() const = 0;
    virtual void SetTitle(const std::wstring& title) = 0;
    virtual void SetBounds(const Box& box) = 0;
    virtual void Show(bool show, bool activate) = 0;
    virtual void Minimize() = 0;
    virtual void Restore() = 0;
    // Before the window is first shown: kept above the owner, no taskbar button of its own.
    virtual void SetOwner(const IPopup* owner) = 0;
    // Premultiplied ARGB32 rows, top to bottom, width * 4 bytes each.
    virtual void Present(const std::uint32_t* pixels, int width, int height) = 0;
    // Straight from a PNG file (UTF-8 path); false when it cannot be read.
    virtual bool SetIconFromPng(const std::string& path) = 0;
};

// The process's Win32 desktop: its windows, their input, the wake-up, screens and clipboard.
class IDesktop {
public:
    virtual ~IDesktop() = default;
    // Null when Win32 refuses a window.
    virtual std::unique_ptr<IPopup> CreatePopup(const std::wstring& title, const Box& box) = 0;
    // Dispatches whatever Win32 has queued and appends what our windows received; never blocks.
    virtual void Pump(std::vector<Event>& out) = 0;
    // Until messages arrive, Wake is called, or timeoutMs passes (< 0: no limit).
    virtual void Wait(int timeoutMs) = 0;
    // Any thread.
    virtual void Wake() = 0;
    // The monitor of the window (the primary one for null).
    virtual void Screen(void* window, Box& monitor, Box& work) = 0;
    virtual bool MousePosition(int& x, int& y) = 0;
    // The primary monitor's DPI (96 = scale 1); 0 when unknown.
    virtual int MonitorDpi() = 0;
    virtual std::wstring ClipboardText() = 0;
    virtual void SetClipboardText(const std::wstring& text) = 0;
};

// Makes the process per-monitor DPI aware (the best way this Windows offers) and registers the
// window class. Null when the wake-up event cannot be made.
std::unique_ptr<IDesktop> StartDesktop();

}  // namespace toolkit::win32
