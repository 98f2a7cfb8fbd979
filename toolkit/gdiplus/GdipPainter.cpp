// The painter: one GDI+ graphics object drawing straight into a bitmap's premultiplied pixels.
#include <algorithm>
#include <vector>

#include "toolkit/gdiplus/GdipSession.h"

namespace toolkit::gdip {

namespace {

// Wraps a caller's premultiplied pixel buffer in a GDI+ bitmap and keeps one Graphics object on it
// for the painter's whole life. CreatePainter returns null when the wrap fails or that Graphics
// reports an error. Every call draws through the same Graphics, so clips and transforms from
// ClipRect, Translate and Scale stay in force for later fills, pictures and text until Restore
// pops a state that Save pushed. Pictures are wrapped again on each call, and text is passed to
// DrawTextOn on the same Graphics. The destructor flushes synchronously, so the pixels hold every
// drawing before the caller reads them.
Gdiplus::RectF ToRectF(const Box& box) {
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(box.left), static_cast<Gdiplus::REAL>(box.top),
                          static_cast<Gdiplus::REAL>(box.right - box.left),
                          static_cast<Gdiplus::REAL>(box.bottom - box.top));
}

// A box whose width or height is zero or negative counts as empty. For example, left 5 and right 5
// is empty. The drawing calls return early on such boxes.
bool IsEmpty(const Box& box) {
    return box.right <= box.left || box.bottom <= box.top;
}

class CPainter : public IPainter {
public:
    // m_pBitmap is declared before m_pGraphics, so it is built first and the Graphics receives a
    // live bitmap. Destruction runs in reverse, so the Graphics goes before its bitmap. Keep the
    // fields in this order.
    CPainter(std::unique_ptr<Gdiplus::Bitmap> bitmap)
        : m_pBitmap(std::move(bitmap)), m_pGraphics(std::make_unique<Gdiplus::Graphics>(m_pBitmap.get())) {
        // With pixel units, Box coordinates map one to one onto pixel indices of the target.
        m_pGraphics->SetPageUnit(Gdiplus::UnitPixel);
        // Pixel centres at half coordinates, as in the other build: a rectangle on whole numbers
        // covers whole pixels, and a picture drawn at its size lands pixel on pixel.
        m_pGraphics->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        // Anti-aliasing only matters for edges that fall off whole pixels, for example after Scale
        // or a fractional Translate.
        m_pGraphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        // Translucent fills blend over what is already there. Clear is the way to reset pixels to
        // transparent.
        m_pGraphics->SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    }
    // The flush is synchronous, so all queued drawing has reached the caller's buffer before the
    // bitmap is released.
    ~CPainter() override { m_pGraphics->Flush(Gdiplus::FlushIntentionSync); }

    // Called once right after construction, so it reports the status of the last setup call on the
    // Graphics.
    bool Ready() const { return m_pGraphics->GetLastStatus() == Gdiplus::Ok; }

    // Transparent black is all zero bits in premultiplied ARGB.
    void Clear() override { m_pGraphics->Clear(Gdiplus::Color(0, 0, 0, 0)); }

    // Pushes GDI+ state tokens in call order; Restore pops them last in, first out.
    void Save() override { m_vecStates.push_back(m_pGraphics->Save()); }

    void Restore() override {
        // A Restore without a matching Save is ignored.
        if (m_vecStates.empty()) return;
        m_pGraphics->Restore(m_vecStates.back());
        m_vecStates.pop_back();
    }

    // The clip can only shrink here. Widening it again takes a Restore to an earlier Save.
    void ClipRect(const Box& box) override { m_pGraphics->IntersectClip(ToRectF(box)); }

    // GDI+ prepends this to the current transform by default, so later coordinates are moved first
    // and then go through any earlier Scale.
    void Translate(double dx, double dy) override {
        m_pGraphics->TranslateTransform(static_cast<Gdiplus::REAL>(dx), static_cast<Gdiplus::REAL>(dy));
    }

    void Scale(double sx, double sy) override {
        m_pGraphics->ScaleTransform(static_cast<Gdiplus::REAL>(sx), static_cast<Gdiplus::REAL>(sy));
    }

    void FillRect(const Box& box, std::uint32_t argb) override {
        // An empty box returns before any brush is made.
        if (IsEmpty(box)) return;
        Gdiplus::SolidBrush brush{Gdiplus::Color(argb)};
        m_pGraphics->FillRectangle(&brush, ToRectF(box));
    }

    void StrokeRect(const Box& box, int width, std::uint32_t argb) override {
        // Band thickness is capped at half the box, rounded up. Top and bottom bands use w, which
        // is capped by the height; the side bands use h, which is capped by the width. Example: a
        // 10x6 box with width 4 gives w = min(4, 3) = 3 and h = min(4, 5) = 4. The two horizontal
        // bands then cover rows 0–3 and 3–6. The side bands run from row 3 to row 3, so they are
        // empty and FillRect skips them.
        if (IsEmpty(box) || width <= 0) return;
        // Four bands that do not overlap, so that a translucent frame is even at its corners.
        const int w = std::min(width, (box.bottom - box.top + 1) / 2);
        const int h = std::min(width, (box.right - box.left + 1) / 2);
        FillRect(Box{box.left, box.top, box.right, box.top + w}, argb);
        FillRect(Box{box.left, box.bottom - w, box.right, box.bottom}, argb);
        FillRect(Box{box.left, box.top + w, box.left + h, box.bottom - w}, argb);
        FillRect(Box{box.right - h, box.top + w, box.right, box.bottom - w}, argb);
    }

    // The source box is in picture pixels and the destination is in the painter's current
    // coordinates. GDI+ scales by the ratio of their sizes. The interpolation mode set here stays
    // on the Graphics after the call.
    void DrawPicture(const Pixels& picture, const Box& source, const Box& dest, bool bilinear) override {
        if (IsEmpty(source) || IsEmpty(dest)) return;
        const auto image = WrapPixels(picture);
        if (!image) return;
        // Samples beyond the picture's edge mirror it, so the edge pixels repeat instead of fading.
        Gdiplus::ImageAttributes attributes;
        attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        m_pGraphics->SetInterpolationMode(bilinear ? Gdiplus::InterpolationModeBilinear
                                                   : Gdiplus::InterpolationModeNearestNeighbor);
        m_pGraphics->DrawImage(
            image.get(), ToRectF(dest), static_cast<Gdiplus::REAL>(source.left),
            static_cast<Gdiplus::REAL>(source.top), static_cast<Gdiplus::REAL>(source.right - source.left),
            static_cast<Gdiplus::REAL>(source.bottom - source.top), Gdiplus::UnitPixel, &attributes);
    }

    void PaintBitmap(const Pixels& bitmap, const Box& source, const Box& dest, std::uint8_t alpha) override {
        if (IsEmpty(source) || IsEmpty(dest)) return;
        const auto image = WrapPixels(bitmap);
        if (!image) return;
        Gdiplus::ImageAttributes attributes;
        attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        // At full alpha no matrix is set, so the pixels go through unchanged.
        if (alpha != 255) {
            Gdiplus::ColorMatrix matrix = {};
            // An identity 5x5 matrix with only the alpha diagonal scaled. For example, alpha 128
            // multiplies the alpha channel by about 0.502.
            for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1.0f;
            matrix.m[3][3] = alpha / 255.0f;
            attributes.SetColorMatrix(&matrix);
        }
        // Bilinear sampling is used only when the sizes differ. A 32x32 source drawn into a 32x32
        // destination uses nearest neighbour, so the pixels are copied exactly.
        const bool scaled = source.right - source.left != dest.right - dest.left ||
                            source.bottom - source.top != dest.bottom - dest.top;
        m_pGraphics->SetInterpolationMode(scaled ? Gdiplus::InterpolationModeBilinear
                                                 : Gdiplus::InterpolationModeNearestNeighbor);
        // The clip is narrowed to the destination only for this draw. Restoring the saved state
        // gives the caller back its own clip.
        const Gdiplus::GraphicsState state = m_pGraphics->Save();
        m_pGraphics->IntersectClip(ToRectF(dest));
        m_pGraphics->DrawImage(
            image.get(), ToRectF(dest), static_cast<Gdiplus::REAL>(source.left),
            static_cast<Gdiplus::REAL>(source.top), static_cast<Gdiplus::REAL>(source.right - source.left),
            static_cast<Gdiplus::REAL>(source.bottom - source.top), Gdiplus::UnitPixel, &attributes);
        m_pGraphics->Restore(state);
    }

    void PaintText(const FontSpec& font, const std::wstring& text, const Box& box, std::uint32_t argb,
                   const TextFormat& format) override {
        // DrawTextOn saves and restores the Graphics state itself, so its text settings do not
        // carry over to later calls.
        DrawTextOn(*m_pGraphics, font, text, box, argb, format);
    }

private:
    std::unique_ptr<Gdiplus::Bitmap> m_pBitmap;
    std::unique_ptr<Gdiplus::Graphics> m_pGraphics;
    // Tokens from Save that Restore has not yet consumed; the last one is the newest.
    std::vector<Gdiplus::GraphicsState> m_vecStates;
};

}  // namespace

std::unique_ptr<IPainter> CreatePainter(const Pixels& target) {
    // Returns null when WrapPixels refuses the target (GDI+ not started, null bits, non-positive
    // size) or when the new Graphics reports an error.
    auto bitmap = WrapPixels(target);
    if (!bitmap) return nullptr;
    auto painter = std::make_unique<CPainter>(std::move(bitmap));
    if (!painter->Ready()) return nullptr;
    return painter;
}

}  // namespace toolkit::gdip
