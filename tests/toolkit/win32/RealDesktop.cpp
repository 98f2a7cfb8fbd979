/*
 * Gives the window tests a plain-typed view of the real Win32 desktop. It sends synthetic mouse
 * and Unicode keyboard input through SendInput, reads screen pixels through a screen DC, and moves
 * text in and out of the clipboard. It also queries the styles and ownership of native windows,
 * sets or removes the per-user LogPixels registry value, and reruns the current executable with
 * one extra environment variable. The functions keep no state between calls, and each releases the
 * handles it acquires before returning. Button events carry no position, so a click is MoveMouse
 * followed by PressLeft and ReleaseLeft.
 */
#include "win32/RealDesktop.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace realdesktop {

namespace {

// Builds one mouse INPUT. Only absolute moves get coordinates; the others leave dx and dy at zero,
// so button events act wherever the cursor already is.
void SendMouse(DWORD flags, int x = 0, int y = 0) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_ABSOLUTE) {
        // Absolute positions are in 0..65535 across the primary screen.
        const int cx = GetSystemMetrics(SM_CXSCREEN);
        const int cy = GetSystemMetrics(SM_CYSCREEN);
        // Scales a pixel to the 0..65535 range with rounding, in 64-bit so x * 65535 cannot
        // overflow. On a 1280-wide screen x = 1279 gives (1279*65535 + 639) / 1279 = 65535, and x
        // = 639 gives 32742.
        input.mi.dx = static_cast<LONG>((x * 65535LL + (cx - 1) / 2) / (cx - 1));
        input.mi.dy = static_cast<LONG>((y * 65535LL + (cy - 1) / 2) / (cy - 1));
    }
    SendInput(1, &input, sizeof(input));
}

}  // namespace

// Not finding wine_get_version in ntdll means native Windows, so the answer is true. Under Wine
// the answer depends on DISPLAY: the size query returns 0 when the variable is unset.
bool HasDisplay() {
    using WineVersion = const char*(CDECL*)();
    auto wine = reinterpret_cast<WineVersion>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
    if (wine == nullptr) return true;
    return GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) > 0;
}

std::uint32_t ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    // 0xFFFFFFFF cannot be confused with a real colour, because every colour this returns has a
    // zero top byte.
    if (screen == nullptr) return 0xFFFFFFFFu;
    const COLORREF colour = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    if (colour == CLR_INVALID) return 0xFFFFFFFFu;
    // COLORREF is laid out 0x00BBGGRR, so the channels are repacked into 0x00RRGGBB.
    return (static_cast<std::uint32_t>(GetRValue(colour)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

void MoveMouse(int x, int y) {
    SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, x, y);
}

void PressLeft() {
    SendMouse(MOUSEEVENTF_LEFTDOWN);
}

void ReleaseLeft() {
    SendMouse(MOUSEEVENTF_LEFTUP);
}

// Each UTF-16 unit, including each half of a surrogate pair, becomes a key-down and key-up pair.
// All of them go out in one SendInput call, so other input cannot land between the characters.
void TypeText(const std::wstring& text) {
    std::vector<INPUT> inputs;
    for (wchar_t unit : text) {
        INPUT down = {};
        down.type = INPUT_KEYBOARD;
        down.ki.wScan = static_cast<WORD>(unit);
        down.ki.dwFlags = KEYEVENTF_UNICODE;
        INPUT up = down;
        up.ki.dwFlags |= KEYEVENTF_KEYUP;
        inputs.push_back(down);
        inputs.push_back(up);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Answers an empty string when the clipboard cannot be opened or holds no Unicode text.
std::wstring ReadClipboard() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
            // The copy stops at the first NUL or at the end of the global block, whichever comes
            // first, so a block without a terminator is not read past its size.
            const std::size_t limit = GlobalSize(data) / sizeof(wchar_t);
            text.assign(units, std::find(units, units + limit, L'\0'));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

bool WriteClipboard(const std::wstring& text) {
    // SetClipboardData needs an owner window.
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // The size counts the terminator, so "abc" needs 8 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool done = false;
    if (data != nullptr && OpenClipboard(owner)) {
        std::memcpy(GlobalLock(data), text.c_str(), bytes);
        GlobalUnlock(data);
        EmptyClipboard();
        // Once SetClipboardData succeeds the system owns the block. That is why it is freed below
        // only when the write failed.
        done = SetClipboardData(CF_UNICODETEXT, data) != nullptr;
        CloseClipboard();
    }
    if (!done && data != nullptr) GlobalFree(data);
    // The hidden message-only owner exists only for this call.
    if (owner != nullptr) DestroyWindow(owner);
    return done;
}

// The rectangle is in screen coordinates.
NativeRect WindowRect(void* window) {
    RECT rc{};
    GetWindowRect(static_cast<HWND>(window), &rc);
    return NativeRect{rc.left, rc.top, rc.right, rc.bottom};
}

// IsWindow is checked first, so a destroyed handle answers false instead of having its styles
// read.
bool IsLayeredPopup(void* window) {
    auto hwnd = static_cast<HWND>(window);
    return IsWindow(hwnd) && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_POPUP) != 0 &&
           (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

void* OwnerOf(void* window) {
    // GW_OWNER gives the owner window, not the parent; an unowned window gives null.
    return GetWindow(static_cast<HWND>(window), GW_OWNER);
}

std::wstring TitleOf(void* window) {
    // The buffer starts zeroed, so a failed read gives an empty title; titles longer than 255
    // characters are cut.
    wchar_t title[256] = {};
    GetWindowTextW(static_cast<HWND>(window), title, 256);
    return title;
}

bool HasIcon(void* window) {
    return SendMessageW(static_cast<HWND>(window), WM_GETICON, ICON_BIG, 0) != 0;
}

bool HasTaskbarButton(void* window) {
    auto hwnd = static_cast<HWND>(window);
    const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    // WS_EX_APPWINDOW gives a button even to an owned window or a tool window.
    if (ex & WS_EX_APPWINDOW) return true;
    return OwnerOf(window) == nullptr && (ex & WS_EX_TOOLWINDOW) == 0;
}

// Creates the key if it is missing, and answers 0 when it cannot be opened. For example,
// SetUserDpi(144) over a stored 96 answers 96, and SetUserDpi(96) then restores it. Any nDpi of
// zero or below deletes the value.
int SetUserDpi(int nDpi) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return 0;
    DWORD before = 0;
    DWORD size = sizeof(before);
    DWORD type = 0;
    // The earlier value counts only when it is a REG_DWORD; anything else reads as 0.
    if (RegQueryValueExW(key, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&before), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        before = 0;
    if (nDpi > 0) {
        const DWORD value = static_cast<DWORD>(nDpi);
        RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    } else {
        RegDeleteValueW(key, L"LogPixels");
    }
    RegCloseKey(key);
    return static_cast<int>(before);
}

int RunThisProgram(const std::wstring& args, const std::wstring& name, const std::wstring& value) {
    wchar_t path[MAX_PATH] = {};
    if (GetModuleFileNameW(nullptr, path, MAX_PATH) == 0) return -1;
    std::wstring command = L"\"" + std::wstring(path) + L"\" " + args;
    // The variable goes into this process's environment because CreateProcessW is given a null
    // environment, so the child receives a copy.
    SetEnvironmentVariableW(name.c_str(), value.c_str());  // inherited by the child
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(path, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &process);
    // Removed right after creation: the child already has its copy, and later runs should not see
    // it.
    SetEnvironmentVariableW(name.c_str(), nullptr);
    if (!started) return -1;
    // Blocks with no timeout until the child exits.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

}  // namespace realdesktop
