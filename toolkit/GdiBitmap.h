#pragma once
// A 32-bit bitmap: premultiplied ARGB in native byte order (0xAARRGGBB in one std::uint32_t), rows
// top to bottom with no padding, in memory we own so that its pixel pointer never moves. This is
// what layered windows and the drawing libraries take as it is. UI thread only.
#include <cstdint>
#include <memory>

#include "toolkit/GdiObject.h"

class CGdiBitmap : public CGdiObject {
public:
    // What the drawing implementation keeps beside the pixels (its own object on them), made by
    // it on first use and destroyed before the pixels.
    class CDrawingView {
    public:
        virtual ~CDrawingView() = default;
        // Drawing still pending reaches the pixels.
        virtual void Flush() = 0;
        // The pixels were written directly; nothing kept from them may be used again.
        virtual void MarkDirty() = 0;
    };

    // A transparent bitmap; a size below 1 becomes 1.
    CGdiBitmap(int cx, int cy);
    ~CGdiBitmap() override;

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int Stride() const { return m_nWidth * 4; }
    std::uint32_t* Pixels() { return m_pPixels.get(); }
    const std::uint32_t* Pixels() const { return m_pPixels.get(); }
    std::uint32_t PixelAt(int x, int y) const;  // 0 outside
    // Never the same for two bitmaps of one process, even when one reuses the other's address.
    std::uint64_t Serial() const { return m_nSerial; }
    // Drawn from as opaque, its alpha ignored: pictures without an alpha channel, which the
    // drawing implementation then composes faster. Set before the bitmap is first drawn.
    bool Opaque() const { return m_bOpaque; }
    void SetOpaque(bool bOpaque) { m_bOpaque = bOpaque; }

    // Before reading the pixels directly (the transition kit and the display backends do).
    void Flush();
    // After writing the pixels of a canvas's target directly, before drawing on it again (the
    // device context does this whenever it hands out its canvas). A picture or bitmap drawn
    // from is read afresh at every draw.
    void MarkDirty();

    CDrawingView* View() const { return m_pView.get(); }
    void SetView(std::unique_ptr<CDrawingView> pView);

private:
    int m_nWidth;
    int m_nHeight;
    std::uint64_t m_nSerial;
    bool m_bOpaque = false;
    std::unique_ptr<std::uint32_t[]> m_pPixels;
    std::unique_ptr<CDrawingView> m_pView;  // after the pixels: destroyed first
};
