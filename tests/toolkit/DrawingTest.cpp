// Drawing checked by pixel probes at known spots (no golden pictures): backgrounds, pictures,
// button looks, text colour and alignment, progress, hidden controls, CJK glyphs, GenerateBitmap
// and AlphaBlend, text measuring, and the window's rounded region in its screenshot.
#include <cstdlib>

#include "ToolkitFixture.h"
#include "toolkit/TextRenderer.h"

namespace toolkittest {
namespace {

// Each colour is opaque, with alpha in the top byte and then red, green and blue, the same layout
// as the premultiplied 0x80000080 written further down.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kYellow = 0xFFFFFF00;
constexpr std::uint32_t kGrey = 0xFF808080;

// Every channel, alpha included, must lie within the tolerance; with the default 8, kRed against
// 0xFFF80404 differs by 7, 4 and 4 and so passes, while a red channel of 0xF0 (15 off) fails.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 8) {
    return std::abs(Red(a) - Red(b)) <= tolerance && std::abs(Green(a) - Green(b)) <= tolerance &&
           std::abs(Blue(a) - Blue(b)) <= tolerance && std::abs(Alpha(a) - Alpha(b)) <= tolerance;
}

// Pixels in the rectangle whose colour is close to the given one.
int CountNear(toolkit::CTestDriver& driver, const std::wstring& window, RECT rc, std::uint32_t color) {
    // Runs on the driver's thread and scans the half-open rectangle, so RECT{0, 0, 150, 40} checks
    // columns 0..149 of rows 0..39, 6000 pixels; the loose tolerance of 60 also counts glyph edge
    // pixels that are only near the colour.
    return driver.Call([&] {
        HWND hWnd = ::FindWindowW(window.c_str(), nullptr);
        CPaintManagerUI* manager = CPaintManagerUI::FromWindow(hWnd);
        // Painting first makes the buffer reflect any change made through Ui since the last paint,
        // rather than an older frame.
        manager->Paint();
        HDC dc = manager->GetPaintDC();
        CGdiBitmap* buffer = dc->Target();
        int count = 0;
        for (int y = rc.top; y < rc.bottom; ++y) {
            for (int x = rc.left; x < rc.right; ++x) count += Near(buffer->PixelAt(x, y), color, 60) ? 1 : 0;
        }
        return count;
    });
}

class CDrawingTest : public CToolkitTest {
protected:
    // Writes the pictures the layouts name by file, relative to m_dir, before any test opens a
    // window.
    void SetUp() override {
        CToolkitTest::SetUp();
        WritePicture(m_dir / "bg.png", 200, 150, kRed);
        WritePicture(m_dir / "normal.png", 10, 10, kBlue);
        WritePicture(m_dir / "hot.png", 10, 10, kYellow);
        WritePicture(m_dir / "disabled.png", 10, 10, kGrey);
        // The test below expects the source slice 10..20 to come out blue, so the second colour
        // fills the right half of this 20x10 picture.
        WritePicture(m_dir / "halves.png", 20, 10, kGreen, kBlue);
    }
};

// The root is black under a red picture, so red anywhere outside the controls shows that the
// picture was drawn over the colour, and that a hidden or broken control left it alone.
const wchar_t* kPicture =
    LR"(<Window size="200,150">
  <VerticalLayout name="root" bkcolor="#FF000000" bkimage="file='bg.png'">
    <Label name="patch" float="true" pos="10,10,60,30" bkcolor="#FF00FF00"/>
    <Button name="btn" float="true" pos="100,10,140,30" normalimage="file='normal.png'" hotimage="hot.png"
            disabledimage="file='disabled.png'"/>
    <Control name="right" float="true" pos="10,100,50,120" bkimage="file='halves.png' source='10,0,20,10'"/>
    <Control name="hidden" float="true" pos="150,100,190,140" bkcolor="#FF00FF00" visible="false"/>
    <Control name="missing" float="true" pos="60,100,90,140" bkimage="file='nowhere.png'"/>
  </VerticalLayout></Window>)";

TEST_F(CDrawingTest, BackgroundsPicturesAndButtonLooksShowWhereTheLayoutPutsThem) {
    ASSERT_NE(Open(L"Pic", kPicture), nullptr);
    EXPECT_TRUE(Near(m_driver.PixelAt(L"Pic", 100, 80), kRed));   // background picture over colour
    EXPECT_TRUE(Near(m_driver.PixelAt(L"Pic", 35, 20), kGreen));  // floating patch
    // A 10x10 picture filling the 40x20 button shows blue at its centre only if it is stretched.
    EXPECT_TRUE(Near(m_driver.PixelAt(L"Pic", 120, 20), kBlue));  // button, normal picture stretched
    // Probing near both ends of the 40-pixel control shows that the 10-pixel right slice alone
    // covers it, with no green from the left half.
    EXPECT_TRUE(Near(m_driver.PixelAt(L"Pic", 12, 110), kBlue));  // source part of a picture
    EXPECT_TRUE(Near(m_driver.PixelAt(L"Pic", 48, 110), kBlue));
    EXPECT_TRUE(Near(m_driver.PixelAt(L"Pic", 170, 120), kRed));  // hidden control not drawn
    EXPECT_TRUE(Near(m_driver.PixelAt(L"Pic", 75, 120), kRed));   // a missing picture draws nothing

    // The pointer stays over the button from here on, so the disabled probe below also shows that
    // the disabled picture wins over the hot one.
    ASSERT_TRUE(m_driver.Hover(L"Pic", L"btn"));
    EXPECT_TRUE(Near(m_driver.PixelAt(L"Pic", 120, 20), kYellow));
    Ui([] {
        ::FindWindowW(L"Pic", nullptr);
        // The change is made on the UI thread; the next PixelAt sees it.
        CPaintManagerUI::FromWindow(::FindWindowW(L"Pic", nullptr))->FindControl(L"btn")->SetEnabled(false);
    });
    EXPECT_TRUE(Near(m_driver.PixelAt(L"Pic", 120, 20), kGrey));
}

// Shared by the text and progress tests. Each 300-wide label leaves one half empty when "MMMM" at
// bold 20 fits in the other, which the counts below rely on.
const wchar_t* kTexts =
    LR"(<Window size="300,200">
  <Font id="1" name="DejaVu Sans" size="20" bold="true"/>
  <VerticalLayout bkcolor="#FF000000">
    <Label name="left" float="true" pos="0,0,300,40" text="MMMM" font="1" textcolor="#FFFFFFFF"/>
    <Label name="right" float="true" pos="0,50,300,90" text="MMMM" font="1" textcolor="#FFFFFFFF" align="right"/>
    <Label name="dim" float="true" pos="0,100,300,140" text="MMMM" font="1" textcolor="#FFFFFFFF"
           disabledtextcolor="#FF00FF00" enabled="false"/>
    <Progress name="bar" float="true" pos="0,150,200,170" bkcolor="#FF0000FF" forecolor="#FFFF0000" value="40"/>
  </VerticalLayout></Window>)";

TEST_F(CDrawingTest, TextIsDrawnInItsColourOnTheSideItsAlignmentSays) {
    ASSERT_NE(Open(L"Texts", kTexts), nullptr);
    const int white = 0xFFFFFFFF;
    // More than 50 near-white pixels on the left and none on the right show both the colour and
    // the left alignment.
    EXPECT_GT(CountNear(m_driver, L"Texts", RECT{0, 0, 150, 40}, white), 50);
    EXPECT_EQ(CountNear(m_driver, L"Texts", RECT{150, 0, 300, 40}, white), 0);
    EXPECT_EQ(CountNear(m_driver, L"Texts", RECT{0, 50, 150, 90}, white), 0);
    EXPECT_GT(CountNear(m_driver, L"Texts", RECT{150, 50, 300, 90}, white), 50);
    // Disabled text takes the disabled colour.
    EXPECT_EQ(CountNear(m_driver, L"Texts", RECT{0, 100, 300, 140}, white), 0);
    // The same pixels now count as green, so the label was drawn in the disabled colour rather
    // than left blank.
    EXPECT_GT(CountNear(m_driver, L"Texts", RECT{0, 100, 300, 140}, 0xFF00FF00), 50);
}

TEST_F(CDrawingTest, ProgressFillsTheShareOfItsValue) {
    ASSERT_NE(Open(L"Texts", kTexts), nullptr);
    // Value 40 on the 200-wide bar fills 80 pixels when the range is 0..100, so 70 falls inside
    // the fill and 90 beyond it on the blue background.
    EXPECT_TRUE(Near(m_driver.PixelAt(L"Texts", 70, 160), kRed));
    EXPECT_TRUE(Near(m_driver.PixelAt(L"Texts", 90, 160), kBlue));
    Ui([] {
        // GetInterface with "Progress" gives the progress view of the control found by name, which
        // the static_cast relies on.
        auto* bar = static_cast<CProgressUI*>(CPaintManagerUI::FromWindow(::FindWindowW(L"Texts", nullptr))
                                                  ->FindControl(L"bar")
                                                  ->GetInterface(L"Progress"));
        bar->SetValue(150);  // beyond the maximum: full
    });
    // With the value clamped to the maximum, even column 195, near the right end, is filled.
    EXPECT_TRUE(Near(m_driver.PixelAt(L"Texts", 195, 160), kRed));
    // Ends so far apart that their difference passes the int range: still the share.
    Ui([] {
        auto* bar = static_cast<CProgressUI*>(CPaintManagerUI::FromWindow(::FindWindowW(L"Texts", nullptr))
                                                  ->FindControl(L"bar")
                                                  ->GetInterface(L"Progress"));
        // The span is 4,000,000,000, beyond INT_MAX; (1,200,000,000 + 2,000,000,000) /
        // 4,000,000,000 = 0.8, so 160 of 200 pixels fill, and probes at 155 and 165 bracket that
        // edge.
        bar->SetMinValue(-2000000000);
        bar->SetMaxValue(2000000000);
        bar->SetValue(1200000000);  // 80 %
    });
    EXPECT_TRUE(Near(m_driver.PixelAt(L"Texts", 155, 160), kRed));
    EXPECT_TRUE(Near(m_driver.PixelAt(L"Texts", 165, 160), kBlue));
}

TEST_F(CDrawingTest, JapaneseAndChineseTextHaveGlyphs) {
    const std::wstring japanese = L"ダウンロード";  // katakana
    const std::wstring chinese = L"下载安装";
    // Both an explicit Latin family and the renderer's default must reach glyphs for both scripts
    // through whatever fallback the renderer uses.
    for (const wchar_t* family : {L"DejaVu Sans", CTextRenderer::kDefaultFamily}) {
        CGdiFont font(family, 14, false, false, false);
        EXPECT_EQ(CTextRenderer::MissingGlyphs(font, japanese), 0) << family;
        EXPECT_EQ(CTextRenderer::MissingGlyphs(font, chinese), 0) << family;
        // Four 14-size characters wider than 30 pixels rules out zero-width or collapsed glyphs.
        EXPECT_GT(CTextRenderer::Measure(font, chinese).cx, 30);
    }
    CRecordingWindow* window = Open(L"Cjk",
                                    LR"(<Window size="200,40"><VerticalLayout bkcolor="#FF000000">
        <Label name="t" textcolor="#FFFFFFFF"/></VerticalLayout></Window>)");
    ASSERT_NE(window, nullptr);
    Ui([&] { window->Find(L"t")->SetText(chinese.c_str()); });
    // More than 30 white pixels show the Chinese text was really painted, not just measured.
    EXPECT_GT(CountNear(m_driver, L"Cjk", RECT{0, 0, 200, 40}, 0xFFFFFFFF), 30);
}

TEST_F(CDrawingTest, HanCharactersTakeTheFaceOfTheTextsLanguage) {
    // Characters whose Japanese and Chinese shapes differ, in a kana and a Chinese context.
    // On Windows the language's own Windows faces come first; where none is installed (Wine
    // has none of Microsoft's faces) the Linux faces of that language, which Wine finds on the host.
#ifdef _WIN32
    const std::vector<std::string> japanese = {"Yu Gothic", "Meiryo", "MS Gothic", "IPA"};
    // Entries are prefixes of family names, so "IPA" accepts any family whose name begins with it.
    const std::vector<std::string> chinese = {"Microsoft YaHei", "SimHei", "SimSun", "WenQuanYi"};
#else
    const std::vector<std::string> japanese = {"IPA"};
    const std::vector<std::string> chinese = {"WenQuanYi"};
#endif
    // faces refers to the vectors above, which outlive the cases array in this scope.
    const struct {
        const char* language;
        const wchar_t* text;
        const std::vector<std::string>& faces;  // the family chosen starts with one of these
    } cases[] = {
        {"ja", L"直角の写真", japanese},
        {"ja", L"説明", japanese},
        {"zh-CN", L"直角写真", chinese},
        {"zh-CN", L"说明", chinese},
    };
    for (const wchar_t* family : {L"DejaVu Sans", CTextRenderer::kDefaultFamily}) {
        const CGdiFont font(family, 14, false, false, false);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.language);
            // The language is set through a static call, so it holds for all text, not only for
            // one window; it is set on the UI thread before the lookup.
            Ui([&] { CTextRenderer::SetLanguage(c.language); });
            const std::string used = Ui([&] { return CTextRenderer::FamilyUsed(font, c.text); });
            bool expected = false;
            // rfind(face, 0) == 0 is a starts-with test: for "IPAGothic" and "IPA" it returns 0,
            // while a face containing "IPA" later returns another position.
            for (const std::string& face : c.faces) expected = expected || used.rfind(face, 0) == 0;
            EXPECT_TRUE(expected) << used;
            // Whichever face is chosen for the language must still cover every character.
            EXPECT_EQ(Ui([&] { return CTextRenderer::MissingGlyphs(font, c.text); }), 0);
        }
    }
    // Latin text keeps the face it has without a language (TextLayoutTest says which).
    const auto latin = [this] {
        return Ui([] {
            return CTextRenderer::FamilyUsed(CGdiFont(L"DejaVu Sans", 14, false, false, false), L"Setup");
        });
    };
    // The baseline is taken with no language, so the comparison below isolates the effect of "ja".
    Ui([] { CTextRenderer::SetLanguage(""); });
    const std::string withoutLanguage = latin();
    Ui([] { CTextRenderer::SetLanguage("ja"); });
    EXPECT_EQ(latin(), withoutLanguage);
    // The language is reset so later tests do not inherit "ja".
    Ui([] { CTextRenderer::SetLanguage(""); });
}

TEST_F(CDrawingTest, MeasuredWidthGrowsWithTextAndWeightAndMatchesTheEngine) {
    CRecordingWindow* window = Open(L"Measure",
                                    LR"(<Window size="100,40"><Font id="6" size="13"/>
        <Font id="7" size="13" bold="true"/><Control/></Window>)");
    ASSERT_NE(window, nullptr);
    Ui([&] {
        HDC dc = window->m_pm.GetPaintDC();
        ASSERT_NE(dc, nullptr);
        ::SetBkMode(dc, TRANSPARENT);
        // Selects the font, measures, then restores the old object; SelectObject returning the
        // font on restore shows the font really was selected for the measurement.
        auto measure = [&](int font, const std::wstring& text) {
            HGDIOBJ old = ::SelectObject(dc, window->m_pm.GetFont(font));
            SIZE size;
            EXPECT_TRUE(::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size));
            EXPECT_EQ(::SelectObject(dc, old), window->m_pm.GetFont(font));
            return size;
        };
        const SIZE shortText = measure(6, L"I agree");
        const SIZE longText = measure(6, L"I agree to the terms");
        const SIZE bold = measure(7, L"I agree to the terms");
        EXPECT_GT(shortText.cx, 20);
        EXPECT_GT(longText.cx, shortText.cx);
        // The same text in the bold font id 7 must be wider than in the regular id 6.
        EXPECT_GT(bold.cx, longText.cx);
        EXPECT_GE(longText.cy, 13);
        // The engine's own measure with font id 6 must equal the raw GDI extent, so layout and
        // drawing agree on width and height.
        EXPECT_EQ(longText, CRenderEngine::GetTextSize(&window->m_pm, L"I agree to the terms", 6));
        // Empty text measures as zero in both dimensions, not as one line's height.
        EXPECT_EQ(measure(6, L""), (SIZE{0, 0}));
    });
}

TEST_F(CDrawingTest, GenerateBitmapCapturesTheControlAndAlphaBlendDrawsItBack) {
    CRecordingWindow* window = Open(L"Capture",
                                    LR"(<Window size="200,150">
      <VerticalLayout name="root" bkcolor="#FF000000">
        <VerticalLayout name="panel" float="true" pos="50,40,150,100" bkimage="bg.png">
          <Control name="child" float="true" pos="10,10,30,30" bkcolor="#FF0000FF"/>
        </VerticalLayout>
        <Control name="glass" float="true" pos="0,120,20,140"/>
      </VerticalLayout></Window>)");
    ASSERT_NE(window, nullptr);
    Ui([&] {
        CControlUI* panel = window->Find(L"panel");
        // The panel sits at 50,40 to 150,100, so the capture must be 100x60 with 32 bits per
        // pixel.
        HBITMAP bitmap = CRenderEngine::GenerateBitmap(&window->m_pm, panel, panel->GetPos());
        ASSERT_NE(bitmap, nullptr);
        BITMAP info;
        ASSERT_EQ(::GetObjectW(bitmap, sizeof(info), &info), static_cast<int>(sizeof(info)));
        EXPECT_EQ(info.bmWidth, 100);
        EXPECT_EQ(info.bmHeight, 60);
        EXPECT_EQ(info.bmBitsPixel, 32);
        const auto* pixels = static_cast<const std::uint32_t*>(info.bmBits);
        // Rows are top-down and indexed y * 100 + x; the child lies at 10..30 within the panel, so
        // 15,15 falls on it.
        EXPECT_TRUE(Near(pixels[5 * 100 + 5], kRed));     // the panel's picture, top-down
        EXPECT_TRUE(Near(pixels[15 * 100 + 15], kBlue));  // its child
        // An empty rectangle yields no bitmap instead of a zero-sized one.
        EXPECT_EQ(CRenderEngine::GenerateBitmap(&window->m_pm, window->Find(L"glass"), RECT{0, 0, 0, 0}),
                  nullptr);

        // Draw the capture, made half transparent, into the window's context elsewhere.
        HDC memory = ::CreateCompatibleDC(window->m_pm.GetPaintDC());
        // The capture must be selected into a memory context to serve as the AlphaBlend source.
        HGDIOBJ previous = ::SelectObject(memory, bitmap);
        auto* writable = static_cast<std::uint32_t*>(info.bmBits);
        // All 6000 pixels are overwritten with alpha 0x80 and blue 0x80, already multiplied by
        // alpha.
        for (int i = 0; i < 100 * 60; ++i) writable[i] = 0x80000080;  // premultiplied half blue
        // Repainting restores the window's black at the destination before blending onto it.
        window->m_pm.Paint();
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        // With constant alpha 255 and AC_SRC_ALPHA, each pixel blends by its own alpha: blue =
        // 0x80 + 0 * (255 - 128) / 255 = 0x80 over black, and the top-left 100x60 is the only area
        // touched.
        EXPECT_TRUE(::AlphaBlend(window->m_pm.GetPaintDC(), 0, 0, 100, 60, memory, 0, 0, 100, 60, blend));
        CGdiBitmap* target = window->m_pm.GetPaintDC()->Target();
        EXPECT_TRUE(Near(target->PixelAt(10, 10), 0xFF000080, 3));   // over black
        // Column 120 lies beyond the 100-pixel destination and above the panel, so it must stay
        // exactly black.
        EXPECT_TRUE(Near(target->PixelAt(120, 10), 0xFF000000, 0));  // outside: untouched
        // GDI refuses to delete a bitmap still selected into a context; after it is deselected,
        // the same call succeeds.
        EXPECT_FALSE(::DeleteObject(bitmap));                        // still selected
        ::SelectObject(memory, previous);
        EXPECT_TRUE(::DeleteDC(memory));
        EXPECT_TRUE(::DeleteObject(bitmap));
    });
}

// The skin file comes from m_strSkin, so a test can switch layouts by setting it before Create.
class CRoundDialog : public WindowImplBase {
public:
    LPCTSTR GetWindowClassName() const override { return L"RoundDialog"; }
    std::wstring GetSkinFile() override { return m_strSkin; }
    std::wstring m_strSkin = L"round.xml";
};

TEST_F(CDrawingTest, RoundedRegionMakesTheScreenshotCornersTransparent) {
    testsupport::WriteFile(
        m_dir / "round.xml",
        R"(<Window size="120,80" roundcorner="24,24"><VerticalLayout bkcolor="#FF00FF00"/></Window>)");
    auto dialog = std::make_shared<CRoundDialog>();
    // The width check below expects the skin's 120, not the small size passed here.
    ASSERT_TRUE(Ui([&] {
        return dialog->Create(nullptr, L"Round", WS_POPUP | WS_VISIBLE, 0, 0, 0, 10, 10) != nullptr;
    }));
    const auto png = (m_dir / "round.png").string();
    ASSERT_TRUE(m_driver.Screenshot(L"RoundDialog", png));
    auto shot = toolkit::LoadPng(png);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->Width(), 120);
    // A pixel value of 0 has zero alpha, so the region cut the corner out of the screenshot.
    EXPECT_EQ(shot->PixelAt(0, 0), 0u);                // top-left corner cut off
    EXPECT_EQ(shot->PixelAt(119, 79), 0u);             // bottom-right
    EXPECT_TRUE(Near(shot->PixelAt(60, 40), kGreen));  // middle
    // A radius of 12 from 24,24 cannot reach x = 60, so the top edge's middle stays opaque.
    EXPECT_TRUE(Near(shot->PixelAt(60, 0), kGreen));   // middle of the top edge
    Ui([&] { ::DestroyWindow(dialog->GetHWND()); });
}

TEST_F(CDrawingTest, RoundedCornersAreSmoothAndAlikeOnAllFourSides) {
    testsupport::WriteFile(
        m_dir / "smooth.xml",
        R"(<Window size="120,80" roundcorner="16,16"><VerticalLayout bkcolor="#FFFFFFFF"/></Window>)");
    auto dialog = std::make_shared<CRoundDialog>();
    dialog->m_strSkin = L"smooth.xml";
    ASSERT_TRUE(Ui([&] {
        return dialog->Create(nullptr, L"Round", WS_POPUP | WS_VISIBLE, 0, 0, 0, 10, 10) != nullptr;
    }));
    const auto png = (m_dir / "smooth.png").string();
    ASSERT_TRUE(m_driver.Screenshot(L"RoundDialog", png));
    auto shot = toolkit::LoadPng(png);
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->Width(), 120);
    const int w = shot->Width();
    const int h = shot->Height();
    // Counts pixels that are neither fully clear nor fully opaque, the sign of an anti-aliased
    // outline.
    int partial = 0;
    // The 10x10 block covers the whole top-left corner of radius 8 and is mirrored onto the other
    // three corners.
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const int a = Alpha(shot->PixelAt(x, y));
            partial += (a > 0 && a < 255) ? 1 : 0;
            // The same outline in every corner: the right and bottom ones are no rounder.
            EXPECT_EQ(Alpha(shot->PixelAt(w - 1 - x, y)), a) << x << "," << y;
            EXPECT_EQ(Alpha(shot->PixelAt(x, h - 1 - y)), a) << x << "," << y;
            EXPECT_EQ(Alpha(shot->PixelAt(w - 1 - x, h - 1 - y)), a) << x << "," << y;
            // Nothing shows beyond the corner's circle (radius 8), everything within it.
            const double dx = 8 - (x + 0.5);
            const double dy = 8 - (y + 0.5);
            // Pixel 0,0 gives 7.5² + 7.5² = 112.5, more than 84.64, so it must be clear; pixel 2,2
            // gives 60.5, inside the band between 6.8 and 9.2, where any alpha is allowed.
            if (x < 8 && y < 8 && dx * dx + dy * dy > 9.2 * 9.2) {
                EXPECT_EQ(a, 0) << x << "," << y;
            }
            // Pixel 3,3 gives 40.5, less than 46.24, so it must be fully opaque, as must
            // everything outside the 8x8 corner square.
            if (x >= 8 || y >= 8 || dx * dx + dy * dy < 6.8 * 6.8) {
                EXPECT_EQ(a, 255) << x << "," << y;
            }
        }
    }
    // Having more than four partial pixels in a single corner rules out a hard-edged, stepped
    // region.
    EXPECT_GT(partial, 4) << "the edge is anti-aliased";
    Ui([&] { ::DestroyWindow(dialog->GetHWND()); });
}
}  // namespace
}  // namespace toolkittest
