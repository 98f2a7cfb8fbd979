#pragma once
// A drawing context: a canvas on a window's back buffer (a window context) or on the bitmap
// selected into it (a memory context, which starts with a 1 by 1 bitmap of its own), plus the
// selected font (the default font at first) and background mode. UI thread only.
#include <functional>
#include <memory>

#include "toolkit/Canvas.h"
#include "toolkit/GdiBitmap.h"
#include "toolkit/GdiFont.h"

class CDeviceContext {
public:
    CDeviceContext();
    // fnTarget answers the window's current back buffer (replaced when the window is resized).
    explicit CDeviceContext(std::function<CGdiBitmap*()> fnTarget);
    ~CDeviceContext();
    CDeviceContext(const CDeviceContext&) = delete;
    CDeviceContext& operator=(const CDeviceContext&) = delete;

    // The bitmap drawn into; never null for a memory context, null for a window without a buffer.
    CGdiBitmap* Target();
    // A canvas on the target, made anew when the target changed; null without a target.
    // Callers leave it as they found it (Save / Restore).
    toolkit::ICanvas* Canvas();

    // Selects a bitmap (memory contexts only) or a font; returns the object replaced, or null
    // when h cannot be selected here.
    HGDIOBJ Select(HGDIOBJ h);
    HFONT Font() const { return m_hFont; }

    int m_nBkMode = OPAQUE;

private:
    void SelectStockFont();
    void DropCanvas();

    std::function<CGdiBitmap*()> m_fnTarget;
    std::unique_ptr<CGdiBitmap> m_pStock;
    std::unique_ptr<CGdiFont> m_pStockFont;
    HBITMAP m_hBitmap = nullptr;
    HFONT m_hFont = nullptr;
    std::unique_ptr<toolkit::ICanvas> m_pCanvas;
    std::uint64_t m_nCanvasTarget = 0;  // serial of the bitmap m_pCanvas draws on
};
