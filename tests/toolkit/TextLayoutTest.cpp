// The text seam on real bitmaps, the same on both builds: where the ink of a text lands for each
// alignment, wrapping and the end ellipsis inside the box, caret offsets and hit tests that never
// split a character (UTF-16 on Windows, where one character can take two units), glyphs that no
// face has, and the face chosen for Latin text. Exact metrics differ between the engines and the
// faces found, so the checks are about places and order, not pixel counts.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/Canvas.h"
#include "toolkit/TextRenderer.h"

namespace {

constexpr DWORD kWhite = 0xFFFFFFFF;

// The smallest rectangle holding every pixel with some alpha; empty when there is none.
RECT Ink(const CGdiBitmap& bitmap) {
    RECT ink{bitmap.Width(), bitmap.Height(), 0, 0};
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            if ((bitmap.PixelAt(x, y) >> 24) == 0) continue;
            ink.left = std::min<LONG>(ink.left, x);
            ink.top = std::min<LONG>(ink.top, y);
            ink.right = std::max<LONG>(ink.right, x + 1);
            ink.bottom = std::max<LONG>(ink.bottom, y + 1);
        }
    }
    return ink;
}

// A fresh transparent bitmap with the text drawn in white.
std::unique_ptr<CGdiBitmap> Drawn(const std::wstring& text, RECT box, UINT format, int cx = 200,
                                  int cy = 100) {
    auto bitmap = std::make_unique<CGdiBitmap>(cx, cy);
    auto canvas = toolkit::CreateCanvas(*bitmap);
    CTextRenderer::Draw(canvas.get(), CGdiFont(L"DejaVu Sans", 14, false, false, false), text, box, kWhite,
                        format);
    canvas.reset();
    bitmap->Flush();
    return bitmap;
}

bool IsHighSurrogate(wchar_t ch) {
    return ch >= 0xD800 && ch <= 0xDBFF;
}

TEST(TextLayoutTest, AlignmentPutsTheInkOnItsSideAndInsideTheBox) {
    const RECT box{20, 10, 180, 90};
    const struct {
        const char* what;
        UINT format;
        bool left, centre, right, top, middle, bottom;  // which thirds of the box hold ink
    } cases[] = {
        {"top left", DT_SINGLELINE, true, false, false, true, false, false},
        {"centred", DT_SINGLELINE | DT_CENTER | DT_VCENTER, false, true, false, false, true, false},
        {"bottom right", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, false, false, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bitmap = Drawn(L"Setup", box, c.format);
        const RECT ink = Ink(*bitmap);
        ASSERT_LT(ink.left, ink.right);
        EXPECT_GE(ink.left, box.left);
        EXPECT_LE(ink.right, box.right);
        EXPECT_GE(ink.top, box.top);
        EXPECT_LE(ink.bottom, box.bottom);
        const int third = (box.right - box.left) / 3;
        const int centreX = (ink.left + ink.right) / 2;
        EXPECT_EQ(centreX < box.left + third, c.left);
        EXPECT_EQ(centreX >= box.left + third && centreX < box.right - third, c.centre);
        EXPECT_EQ(centreX >= box.right - third, c.right);
        const int band = (box.bottom - box.top) / 3;
        const int centreY = (ink.top + ink.bottom) / 2;
        EXPECT_EQ(centreY < box.top + band, c.top);
        EXPECT_EQ(centreY >= box.top + band && centreY < box.bottom - band, c.middle);
        EXPECT_EQ(centreY >= box.bottom - band, c.bottom);
        // Text on a transparent bitmap is stored premultiplied: no channel above the alpha.
        for (int y = ink.top; y < ink.bottom; ++y) {
            for (int x = ink.left; x < ink.right; ++x) {
                const std::uint32_t p = bitmap->PixelAt(x, y);
                const std::uint32_t a = p >> 24;
                ASSERT_TRUE(((p >> 16) & 0xFF) <= a && ((p >> 8) & 0xFF) <= a && (p & 0xFF) <= a)
                    << x << "," << y;
            }
        }
    }
}

TEST(TextLayoutTest, WordBreakWrapsWithinTheWidthAndEllipsisCutsTheLine) {
    const std::wstring text = L"Install the product in the folder you choose";
    const RECT narrow{10, 0, 110, 100};
    const SIZE line = CTextRenderer::Measure(CGdiFont(L"DejaVu Sans", 14, false, false, false), text);
    ASSERT_GT(line.cx, 2 * (narrow.right - narrow.left));  // the sentence needs several lines

    // Wrapped: several lines, every one within the width.
    const RECT wrapped = Ink(*Drawn(text, narrow, DT_WORDBREAK));
    EXPECT_GT(wrapped.bottom - wrapped.top, 2 * line.cy);
    EXPECT_GE(wrapped.left, narrow.left);
    EXPECT_LE(wrapped.right, narrow.right);

    // One line: cut at the box, on one line.
    const auto cut = Drawn(text, narrow, DT_SINGLELINE);
    EXPECT_LE(Ink(*cut).bottom - Ink(*cut).top, line.cy);

    // With the ellipsis: one line that ends inside the box in the ellipsis, whose last dot is
    // the only ink in the rightmost column: low on the line and small (a cut letter is taller).
    const auto ellipsis = Drawn(text, narrow, DT_SINGLELINE | DT_END_ELLIPSIS);
    const RECT ellipsisInk = Ink(*ellipsis);
    EXPECT_LE(ellipsisInk.bottom - ellipsisInk.top, line.cy);
    EXPECT_LE(ellipsisInk.right, narrow.right);
    RECT lastColumn{ellipsisInk.right - 1, ellipsisInk.bottom, ellipsisInk.right, ellipsisInk.top};
    for (int y = ellipsisInk.top; y < ellipsisInk.bottom; ++y) {
        if ((ellipsis->PixelAt(lastColumn.left, y) >> 24) == 0) continue;
        lastColumn.top = std::min<LONG>(lastColumn.top, y);
        lastColumn.bottom = std::max<LONG>(lastColumn.bottom, y + 1);
    }
    EXPECT_LE(lastColumn.bottom - lastColumn.top, line.cy / 4);
    EXPECT_GE(lastColumn.top, (ellipsisInk.top + ellipsisInk.bottom) / 2);

    // A text that fits is drawn the same with or without the ellipsis flag.
    const auto fits = Drawn(L"Setup", narrow, DT_SINGLELINE);
    const auto fitsEllipsis = Drawn(L"Setup", narrow, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_EQ(Ink(*fits), Ink(*fitsEllipsis));
}

TEST(TextLayoutTest, CaretOffsetsGrowAndHitTestsLandOnCharacterBoundaries) {
    const CGdiFont font(L"DejaVu Sans", 14, false, false, false);
    // A smiley is one character: one unit on Linux, a surrogate pair on Windows, whose middle is
    // no caret position.
    for (const wchar_t* raw : {L"Install", L"ab\U0001F600cd"}) {
        const std::wstring text = raw;
        SCOPED_TRACE(testing::Message() << "text of " << text.size() << " units");
        const int size = static_cast<int>(text.size());
        const int width = CTextRenderer::Measure(font, text).cx;
        int previous = 0;
        for (int i = 0; i <= size; ++i) {
            const int offset = CTextRenderer::OffsetOf(font, text, i);
            EXPECT_GE(offset, previous) << i;
            EXPECT_LE(offset, width) << i;
            previous = offset;
            if (i > 0 && i < size && IsHighSurrogate(text[i - 1])) {
                // Inside the pair: the caret goes after the whole character.
                EXPECT_EQ(offset, CTextRenderer::OffsetOf(font, text, i + 1));
            } else {
                EXPECT_EQ(CTextRenderer::HitTest(font, text, offset), i) << "offset " << offset;
            }
        }
        EXPECT_EQ(CTextRenderer::OffsetOf(font, text, size), width);
        EXPECT_EQ(CTextRenderer::HitTest(font, text, 0), 0);
        EXPECT_EQ(CTextRenderer::HitTest(font, text, width + 50), size);
        for (int x = 0; x <= width; ++x) {
            const int index = CTextRenderer::HitTest(font, text, x);
            ASSERT_FALSE(index > 0 && index < size && IsHighSurrogate(text[index - 1])) << "x " << x;
        }
    }
}

TEST(TextLayoutTest, MissingGlyphsCountsOnlyCharactersNoFaceHas) {
    const CGdiFont font(L"DejaVu Sans", 14, false, false, false);
    const struct {
        const wchar_t* text;
        int missing;
    } cases[] = {
        {L"Setup", 0},        {L"Größe: 5 MB", 0}, {L"a\tb", 0},  // a control character needs no glyph
        {L"A\u0378B", 1},                                         // an unassigned code point: no face has it
        {L"\u0378\u0379", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTextRenderer::MissingGlyphs(font, c.text), c.missing) << c.missing;
    }
}

TEST(TextLayoutTest, LatinTextTakesTheSystemsFaceForTheLayoutsFace) {
    const std::string used =
        CTextRenderer::FamilyUsed(CGdiFont(L"DejaVu Sans", 14, false, false, false), L"Setup");
#ifdef _WIN32
    // The layouts' Latin face stands for Segoe UI on Windows; where Segoe UI is not installed
    // (Wine has none of Microsoft's faces), the named face itself, which Wine finds on the host.
    const bool segoe =
        CTextRenderer::FamilyUsed(CGdiFont(L"Segoe UI", 14, false, false, false), L"Setup") == "Segoe UI";
    EXPECT_EQ(used, segoe ? "Segoe UI" : "DejaVu Sans");
#else
    EXPECT_EQ(used, "DejaVu Sans");
#endif
}

}  // namespace
