// The drawing seam on real bitmaps, without windows: each canvas operation checked by pixel
// probes (clip and state, transformation, colours stored premultiplied, pictures with their
// edges padded, bitmaps with constant alpha), and PNG files written and read back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/ScratchDir.h"
#include "toolkit/Canvas.h"
#include "toolkit/PngFile.h"

namespace {

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;

void Fill(CGdiBitmap& bitmap, std::uint32_t pixel) {
    std::fill(bitmap.Pixels(), bitmap.Pixels() + bitmap.Width() * bitmap.Height(), pixel);
}

// Every channel within the tolerance.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
            tolerance)
            return false;
    }
    return true;
}

TEST(CanvasTest, ShapesStayInsideTheClipUntilRestoreAndColoursAreStoredPremultiplied) {
    CGdiBitmap target(20, 20);
    auto canvas = toolkit::CreateCanvas(target);
    canvas->Save();
    canvas->ClipRect(RECT{0, 0, 10, 20});
    canvas->FillRect(RECT{5, 0, 15, 5}, kRed);
    canvas->Restore();
    canvas->FillRect(RECT{5, 5, 15, 10}, kGreen);  // the clip is gone
    canvas->StrokeRect(RECT{0, 10, 10, 20}, 2, kBlue);
    canvas->FillRect(RECT{12, 12, 12, 18}, kRed);        // empty
    canvas->FillRect(RECT{18, 18, 14, 14}, kRed);        // inverted
    canvas->FillRect(RECT{12, 12, 14, 14}, 0x80FF0000);  // half-transparent red

    const struct {
        int x, y;
        std::uint32_t pixel;
    } probes[] = {
        {7, 2, kRed},         {12, 2, 0},      // cut at the clip
        {12, 7, kGreen},                       // drawn after Restore
        {0, 10, kBlue},       {1, 11, kBlue},  // the frame, two pixels wide, inside the rectangle
        {9, 19, kBlue},       {8, 18, kBlue},  //
        {2, 12, 0},           {5, 15, 0},      // inside the frame
        {10, 15, 0},                           // outside it
        {16, 16, 0},                           // empty and inverted rectangles draw nothing
        {13, 13, 0x80800000},                  // premultiplied
    };
    for (const auto& probe : probes) {
        EXPECT_EQ(target.PixelAt(probe.x, probe.y), probe.pixel) << probe.x << "," << probe.y;
    }
}

TEST(CanvasTest, TranslateAndScaleMoveLaterDrawingAndClearEmptiesOnlyTheClip) {
    CGdiBitmap target(20, 20);
    Fill(target, kBlack);
    auto canvas = toolkit::CreateCanvas(target);
    canvas->Save();
    canvas->Translate(10, 10);
    canvas->Scale(2, 2);
    canvas->FillRect(RECT{0, 0, 2, 2}, kRed);  // 10..14 on the bitmap
    canvas->Restore();
    canvas->Save();
    canvas->ClipRect(RECT{0, 0, 5, 5});
    canvas->Clear();
    canvas->Restore();

    EXPECT_EQ(target.PixelAt(10, 10), kRed);
    EXPECT_EQ(target.PixelAt(13, 13), kRed);
    EXPECT_EQ(target.PixelAt(14, 14), kBlack);
    EXPECT_EQ(target.PixelAt(9, 9), kBlack);
    EXPECT_EQ(target.PixelAt(4, 4), 0u);  // cleared: transparent
    EXPECT_EQ(target.PixelAt(5, 5), kBlack);
}

TEST(CanvasTest, PicturesAreStretchedFromTheirSourcePartAndKeepFullColourAtTheirEdges) {
    CGdiBitmap picture(20, 10);  // green left half, blue right half
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) picture.Pixels()[y * 20 + x] = x < 10 ? kGreen : kBlue;
    }
    CGdiBitmap target(60, 40);
    auto canvas = toolkit::CreateCanvas(target);
    // The right half, four times as large: its outer edges are the picture's own edges, which
    // are padded, so the last row and column stay fully blue and opaque.
    canvas->DrawPicture(picture, RECT{10, 0, 20, 10}, RECT{0, 0, 40, 40}, toolkit::EFilter::Bilinear);
    EXPECT_EQ(target.PixelAt(39, 39), kBlue);
    EXPECT_EQ(target.PixelAt(39, 0), kBlue);
    EXPECT_EQ(target.PixelAt(20, 20), kBlue);
    EXPECT_EQ(target.PixelAt(40, 20), 0u);  // nothing beyond the destination
    // The same size with the nearest pixels: an exact copy.
    canvas->DrawPicture(picture, RECT{0, 0, 20, 10}, RECT{40, 30, 60, 40}, toolkit::EFilter::Nearest);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(target.PixelAt(40 + x, 35), picture.PixelAt(x, 5)) << x;
    EXPECT_EQ(target.PixelAt(50, 29), 0u);
}

TEST(CanvasTest, BitmapsArePaintedWithConstantAlphaAndReadAfreshAtEveryPaint) {
    CGdiBitmap target(10, 10);
    Fill(target, kRed);
    CGdiBitmap source(10, 10);
    Fill(source, kBlue);
    auto canvas = toolkit::CreateCanvas(target);
    canvas->PaintBitmap(source, RECT{0, 0, 10, 10}, RECT{0, 0, 5, 10}, 128, true);
    EXPECT_TRUE(Near(target.PixelAt(2, 5), 0xFF7F0080, 1)) << std::hex << target.PixelAt(2, 5);
    EXPECT_EQ(target.PixelAt(7, 5), kRed);

    // Rewritten directly as half-transparent green: with bSourceAlpha its alpha blends it, without
    // the bitmap counts as opaque.
    Fill(source, 0x80008000);
    canvas->PaintBitmap(source, RECT{0, 0, 10, 10}, RECT{5, 0, 10, 5}, 255, false);
    canvas->PaintBitmap(source, RECT{0, 0, 10, 10}, RECT{5, 5, 10, 10}, 255, true);
    EXPECT_EQ(target.PixelAt(7, 2), 0xFF008000);
    EXPECT_TRUE(Near(target.PixelAt(7, 7), 0xFF7F8000, 1)) << std::hex << target.PixelAt(7, 7);
}

TEST(CanvasTest, PngFilesKeepPixelsAndAlphaAndUnreadableFilesGiveNothing) {
    testsupport::ScratchDir dir;
    CGdiBitmap bitmap(4, 1);
    const std::uint32_t pixels[] = {kRed, 0x80000080 /* half blue */, 0, 0xFF102030};
    std::copy(std::begin(pixels), std::end(pixels), bitmap.Pixels());
    const std::string path = (dir / "round.png").string();
    ASSERT_TRUE(toolkit::SavePng(bitmap, path));
    auto loaded = toolkit::LoadPng(path);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Width(), 4);
    EXPECT_EQ(loaded->Height(), 1);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(loaded->PixelAt(x, 0), pixels[x]) << x;
    EXPECT_FALSE(loaded->Opaque());

    // A picture without an alpha channel (2 x 1, RGB: red, blue) comes opaque, and is marked so.
    testsupport::WriteFile(
        dir / "rgb.png",
        std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00"
                    "\x00\x02\x00\x00\x00\x01\x08\x02\x00\x00\x00\x7b\x40\xe8\xdd\x00\x00\x00"
                    "\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\x00\x04\xff\x01\x07\x00\x01\xff"
                    "\xe2\x23\x9e\x59\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
                    70));
    auto rgb = toolkit::LoadPng((dir / "rgb.png").string());
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->PixelAt(0, 0), kRed);
    EXPECT_EQ(rgb->PixelAt(1, 0), kBlue);
    EXPECT_TRUE(rgb->Opaque());

    testsupport::WriteFile(dir / "text.png", "not a picture");
    EXPECT_EQ(toolkit::LoadPng((dir / "text.png").string()), nullptr);
    EXPECT_EQ(toolkit::LoadPng((dir / "missing.png").string()), nullptr);
    EXPECT_FALSE(toolkit::SavePng(bitmap, (dir / "no-such-folder" / "x.png").string()));
}

}  // namespace
