#pragma once
// The Windows functions that the window code calls, with their Windows names, arguments and
// results, served by this toolkit's own windows, message queue and canvas.
//
// Threads: every window, timer and drawing function belongs to the one UI thread (the thread
// that runs the message loop); only PostMessageW and PostQuitMessage may be called from any
// thread. A call with a handle that names no window fails the way Windows does (FALSE, 0 or a
// null handle) and changes nothing.
#include "toolkit/DeviceContext.h"
#include "toolkit/GdiBitmap.h"
#include "toolkit/GdiFont.h"
#include "toolkit/GdiRegion.h"
#include "toolkit/WinDef.h"

// Windows --------------------------------------------------------------------------------
BOOL IsWindow(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
BOOL IsWindowEnabled(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL bEnable);  // returns TRUE when the window was disabled before
BOOL IsIconic(HWND hWnd);                    // minimised
BOOL IsZoomed(HWND hWnd);                    // maximised
BOOL ShowWindow(HWND hWnd, int nCmdShow);    // returns TRUE when the window was visible before
BOOL DestroyWindow(HWND hWnd);
HWND GetWindow(HWND hWnd, UINT uCmd);  // GW_OWNER only
HWND GetParent(HWND hWnd);             // the owner of a popup window
HWND SetActiveWindow(HWND hWnd);
HWND GetActiveWindow();
HWND FindWindowW(LPCWSTR pszClassName, LPCWSTR pszTitle);  // either may be null; newest match first
BOOL SetWindowTextW(HWND hWnd, LPCWSTR pszTitle);          // the title the desktop shows
int GetWindowTextW(HWND hWnd, wchar_t* pszBuffer, int nMaxCount);  // characters copied, 0-terminated

LONG GetWindowLongW(HWND hWnd, int nIndex);               // GWL_STYLE, GWL_EXSTYLE
LONG SetWindowLongW(HWND hWnd, int nIndex, LONG nValue);  // returns the previous value

BOOL GetWindowRect(HWND hWnd, RECT* pRect);  // screen coordinates
BOOL GetClientRect(HWND hWnd, RECT* pRect);  // 0, 0, width, height: the windows have no frame
BOOL ScreenToClient(HWND hWnd, POINT* pPoint);
BOOL ClientToScreen(HWND hWnd, POINT* pPoint);
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags);
BOOL MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL bRepaint);

// The window keeps its own copy of the region; the caller still releases hRgn with DeleteObject.
// A null region removes the shape.
int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw);

HMONITOR MonitorFromWindow(HWND hWnd, DWORD dwFlags);
BOOL GetMonitorInfoW(HMONITOR hMonitor, MONITORINFO* pInfo);

// Messages -------------------------------------------------------------------------------
// Calls the window procedure at once on the calling (UI) thread; 0 for an unknown window.
LRESULT SendMessageW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Queues a message; any thread. Messages posted by one thread arrive in the order posted.
// FALSE when hWnd names no window.
BOOL PostMessageW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Makes the message loop (or the innermost modal loop, which passes it on) end with nExitCode.
// Any thread.
void PostQuitMessage(int nExitCode);
// What Windows does with a message that the window does not handle (close, system commands,
// dragging by the caption, minimum and maximum sizes).
LRESULT DefWindowProcW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Waits for and takes the next message; FALSE when it is WM_QUIT. UI thread.
BOOL GetMessageW(MSG* pMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
LRESULT DispatchMessageW(const MSG* pMsg);
BOOL TranslateMessage(const MSG* pMsg);

// Timers: WM_TIMER with the timer id in wParam reaches the window procedure once per period
// at most (late timers are not queued twice). Setting an existing id restarts it.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, void* pTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// Painting: a window marked invalid receives WM_PAINT when its queue has nothing else to do;
// RDW_UPDATENOW (and UpdateWindow) paint at once.
BOOL InvalidateRect(HWND hWnd, const RECT* pRect, BOOL bErase);
BOOL UpdateWindow(HWND hWnd);
BOOL RedrawWindow(HWND hWnd, const RECT* pRect, HRGN hRgn, UINT uFlags);

// Key state as last seen by the input: the high bit is set while the key is down (VK_SHIFT,
// VK_CONTROL, VK_MENU).
short GetKeyState(int nVirtKey);

// GDI ------------------------------------------------------------------------------------
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
HDC CreateCompatibleDC(HDC hdc);  // a memory context holding a 1 by 1 bitmap
BOOL DeleteDC(HDC hdc);
// Puts a bitmap or font into the context and returns the one it replaces (null on failure).
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
BOOL DeleteObject(HGDIOBJ h);  // FALSE for a bitmap still selected into a context
// BITMAP of a bitmap: 32 bits per pixel, premultiplied ARGB in native byte order, rows top to
// bottom, bmWidthBytes = 4 * width. Returns the bytes written, 0 on failure.
int GetObjectW(HGDIOBJ h, int cbBuffer, void* pv);
int SetBkMode(HDC hdc, int mode);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR pszText, int nCount, SIZE* pSize);
// Draws the source context's bitmap over the destination; AC_SRC_ALPHA uses the source's
// per-pixel alpha, otherwise the source counts as opaque. Stretches when the sizes differ.
BOOL AlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                int wSrc, int hSrc, BLENDFUNCTION ftn);
// A new top-down 32-bit bitmap of the size, cleared to transparent; *ppBits receives its pixels.
HBITMAP CreateDIBSection32(int cx, int cy, void** ppBits);
