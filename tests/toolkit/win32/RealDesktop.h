#pragma once
// What the window tests do to the real Win32 desktop, past the toolkit: read the screen, move
// and press the real mouse, type, read and write the clipboard, and look at native windows.
// RealDesktop.cpp sees <windows.h>, the tests the toolkit: only plain types cross here.
// Window handles are Win32 HWNDs as void*.
#include <cstdint>
#include <string>

namespace realdesktop {

// True when real windows can show: on Windows always, under Wine only with an X display.
bool HasDisplay();
// The colour on the screen at x, y (0x00RRGGBB); 0xFFFFFFFF when it cannot be read.
std::uint32_t ScreenPixel(int x, int y);
// The mouse through SendInput, as a person's hand.
void MoveMouse(int x, int y);
void PressLeft();
void ReleaseLeft();
// Typed characters (KEYEVENTF_UNICODE: each UTF-16 unit arrives as its own WM_CHAR).
void TypeText(const std::wstring& text);
std::wstring ReadClipboard();
bool WriteClipboard(const std::wstring& text);

struct NativeRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
NativeRect WindowRect(void* window);
bool IsLayeredPopup(void* window);
void* OwnerOf(void* window);
std::wstring TitleOf(void* window);
// Whether the window has a big icon (WM_GETICON).
bool HasIcon(void* window);
// Whether the window would get a taskbar button (an unowned window without WS_EX_TOOLWINDOW).
bool HasTaskbarButton(void* window);

// The desktop's DPI as the user chose it (HKCU\Control Panel\Desktop, LogPixels), read by
// processes when they start; the value before, or 0 when there was none. nDpi 0 removes it.
int SetUserDpi(int nDpi);
// Runs this test program again with the arguments and one more environment variable (name=value)
// and answers its exit code; -1 when it could not start.
int RunThisProgram(const std::wstring& args, const std::wstring& name, const std::wstring& value);

}  // namespace realdesktop
