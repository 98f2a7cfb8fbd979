/*
 * Backs one toolkit popup with a borderless layered Win32 window. The constructor stores the
 * object in the window's GWLP_USERDATA, so the shared WindowProc can find it and feed each message
 * through TranslateInput into the popup's InputState and the desktop's event vector. The
 * destructor clears that slot before it destroys the window. Present copies a premultiplied
 * picture into a DIB section that EnsureSurface keeps while the size stays the same, then hands it
 * to UpdateLayeredWindow at the bounds last recorded. The icon made by SetIconFromPng is owned
 * here and destroyed when it is replaced or when the popup goes.
 */
#include "toolkit/win32/LayeredPopup.h"

#include <algorithm>
#include <cstring>

#include "toolkit/gdiplus/GdipShim.h"

namespace toolkit::win32 {

const wchar_t* CLayeredPopup::ClassName() {
    return L"VantorelLayeredPopup";
}

LRESULT CALLBACK CLayeredPopup::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages sent before the constructor stores the pointer, such as those during
    // CreateWindowExW, find null here and go straight to DefWindowProcW.
    auto* popup = reinterpret_cast<CLayeredPopup*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (popup != nullptr) {
        LRESULT result = 0;
        if (TranslateInput(hwnd, message, wParam, lParam, popup->m_input, popup->m_events, result))
            return result;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

CLayeredPopup::CLayeredPopup(HWND hwnd, const Box& box, std::vector<Event>& events)
    : m_hwnd(hwnd), m_events(events) {
    m_input.bounds = box;
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CLayeredPopup::~CLayeredPopup() {
    // Cleared before DestroyWindow, so the messages sent while the window is destroyed reach
    // DefWindowProcW rather than this half-destroyed object.
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hwnd);
    FreeSurface();
    if (m_hIcon != nullptr) DestroyIcon(m_hIcon);
}

void CLayeredPopup::SetTitle(const std::wstring& title) {
    // A popup shows no caption, but the taskbar and Alt+Tab do.
    SetWindowTextW(m_hwnd, title.c_str());
}

void CLayeredPopup::SetBounds(const Box& box) {
    m_input.bounds = box;  // before the move, whose WM_WINDOWPOSCHANGED is then no news
    SetWindowPos(m_hwnd, nullptr, box.left, box.top, box.right - box.left, box.bottom - box.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void CLayeredPopup::Show(bool show, bool activate) {
    if (!show) {
        ShowWindow(m_hwnd, SW_HIDE);
        return;
    }
    ShowWindow(m_hwnd, activate ? SW_SHOW : SW_SHOWNOACTIVATE);
    if (activate) SetForegroundWindow(m_hwnd);
}

void CLayeredPopup::Minimize() {
    ShowWindow(m_hwnd, SW_MINIMIZE);
}

void CLayeredPopup::Restore() {
    ShowWindow(m_hwnd, SW_RESTORE);
}

void CLayeredPopup::SetOwner(const IPopup* owner) {
    // An owned top-level window stays above its owner and gets no taskbar button.
    SetWindowLongPtrW(m_hwnd, GWLP_HWNDPARENT,
                      reinterpret_cast<LONG_PTR>(owner == nullptr ? nullptr : owner->Handle()));
}

bool CLayeredPopup::EnsureSurface(int width, int height) {
    // Any change of either side frees and rebuilds both the DC and the DIB; an unchanged size
    // allocates nothing.
    if (m_hSurface != nullptr && width == m_nSurfaceWidth && height == m_nSurfaceHeight) return true;
    FreeSurface();
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows top to bottom, as the back buffer's
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    m_hdcMemory = CreateCompatibleDC(nullptr);
    if (m_hdcMemory == nullptr) return false;
    m_hSurface = CreateDIBSection(m_hdcMemory, &info, DIB_RGB_COLORS, &m_pSurfaceBits, nullptr, 0);
    // FreeSurface also deletes the memory DC made above, leaving every member null or zero.
    if (m_hSurface == nullptr) {
        FreeSurface();
        return false;
    }
    // The previous bitmap is kept so that FreeSurface can select it back, since a bitmap still
    // selected into a DC cannot be deleted.
    m_hOldBitmap = SelectObject(m_hdcMemory, m_hSurface);
    m_nSurfaceWidth = width;
    m_nSurfaceHeight = height;
    return true;
}

void CLayeredPopup::FreeSurface() {
    if (m_hdcMemory != nullptr && m_hOldBitmap != nullptr) SelectObject(m_hdcMemory, m_hOldBitmap);
    if (m_hSurface != nullptr) DeleteObject(m_hSurface);
    if (m_hdcMemory != nullptr) DeleteDC(m_hdcMemory);
    m_hdcMemory = nullptr;
    m_hSurface = nullptr;
    m_hOldBitmap = nullptr;
    m_pSurfaceBits = nullptr;
    m_nSurfaceWidth = 0;
    m_nSurfaceHeight = 0;
}

void CLayeredPopup::Present(const std::uint32_t* pixels, int width, int height) {
    // The window keeps its last picture when this one is missing or empty, or when the surface
    // cannot be made.
    if (pixels == nullptr || width <= 0 || height <= 0 || !EnsureSurface(width, height)) return;
    // A 32-bit DIB holds B, G, R, A bytes: the back buffer's 0xAARRGGBB words, premultiplied as
    // UpdateLayeredWindow's AC_SRC_ALPHA wants them.
    GdiFlush();
    // Both sides are top-down rows of width * 4 bytes, so one copy suffices; e.g. 800 by 600
    // copies 1,920,000 bytes, with the product taken in size_t.
    std::memcpy(m_pSurfaceBits, pixels, static_cast<std::size_t>(width) * height * 4);
    // The position comes from the recorded bounds but the size comes from the picture, so a
    // picture of another size resizes the window.
    POINT where{m_input.bounds.left, m_input.bounds.top};
    SIZE size{width, height};
    POINT origin{0, 0};
    BLENDFUNCTION blend = {};
    blend.BlendOp = AC_SRC_OVER;
    blend.SourceConstantAlpha = 255;
    blend.AlphaFormat = AC_SRC_ALPHA;
    UpdateLayeredWindow(m_hwnd, nullptr, &where, &size, m_hdcMemory, &origin, 0, &blend, ULW_ALPHA);
}

bool CLayeredPopup::SetIconFromPng(const std::string& path) {
    gdip::LoadedPicture picture;
    if (!gdip::LoadPngFile(path, picture) || picture.width <= 0 || picture.height <= 0) return false;
    // Icons take straight (not premultiplied) alpha in a top-down 32-bit colour bitmap.
    BITMAPV5HEADER header = {};
    header.bV5Size = sizeof(header);
    header.bV5Width = picture.width;
    header.bV5Height = -picture.height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour =
        CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (colour == nullptr) return false;
    auto* out = static_cast<std::uint32_t*>(bits);
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = picture.bits[i];
        const std::uint32_t a = p >> 24;
        // Transparent pixels become all zero and opaque ones need no division, which also keeps
        // the division below away from zero.
        if (a == 0 || a == 255) {
            out[i] = a == 0 ? 0 : p;
            continue;
        }
        // Reverses premultiplication with rounding, capped at 255: for a = 128 and a channel of
        // 64, (64 * 255 + 64) / 128 gives 128.
        auto straight = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
        out[i] = (a << 24) | (straight((p >> 16) & 0xFF) << 16) | (straight((p >> 8) & 0xFF) << 8) |
                 straight(p & 0xFF);
    }
    HBITMAP mask = CreateBitmap(picture.width, picture.height, 1, 1, nullptr);
    ICONINFO info = {};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON icon = mask == nullptr ? nullptr : CreateIconIndirect(&info);
    // CreateIconIndirect copies the bitmaps, so both are deleted whatever the outcome.
    DeleteObject(colour);
    if (mask != nullptr) DeleteObject(mask);
    if (icon == nullptr) return false;
    SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    // The old icon is destroyed only after WM_SETICON has replaced it on the window.
    if (m_hIcon != nullptr) DestroyIcon(m_hIcon);
    m_hIcon = icon;
    return true;
}

}  // namespace toolkit::win32
