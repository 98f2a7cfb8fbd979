// The screen scale: the steps a desktop's factor rounds to, the desktop's DPI as X resources
// publish it, and a window at a scale: its size on the screen, its pictures (the double-size
// rendering where it is nearer) and its effects' capture, in screen pixels.
#include <cmath>
#include <limits>

#include "ToolkitFixture.h"
#include "toolkit/HeadlessBackend.h"
#include "toolkit/ImageCache.h"
#include "toolkit/UiScale.h"

namespace toolkittest {
namespace {

// The steps are 1, 1.25, 1.5, 2 and 3. A factor exactly between two steps, such as 1.125 or 1.75,
// takes the smaller one. Anything at or below 1, and NaN, gives 1. Anything past 3, infinity
// included, gives 3.
TEST(UiScale, RawFactorsRoundToTheNearestStep) {
    const struct {
        double raw;
        double rounded;
    } cases[] = {
        {1.0, 1.0},
        {1.1, 1.0},
        {1.125, 1.0},  // a tie goes to the smaller step
        {1.2, 1.25},
        {1.3, 1.25},
        {1.4, 1.5},
        {1.5, 1.5},
        {1.75, 1.5},
        {1.8, 2.0},
        {2.0, 2.0},
        {2.4, 2.0},
        {2.6, 3.0},
        {3.0, 3.0},
        {4.5, 3.0},
        {0.5, 1.0},
        {0.0, 1.0},
        {-2.0, 1.0},
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {std::numeric_limits<double>::infinity(), 3.0},
    };
    // Comparing doubles exactly is sound here because every step is exactly representable in
    // binary. Streaming c.raw names the failing case.
    for (const auto& c : cases) EXPECT_EQ(toolkit::RoundScale(c.raw), c.rounded) << c.raw;
}

// 96 DPI is scale 1 and 192 is 2. A DPI of zero or below gives 0 rather than a factor, and
// RoundScale in turn maps 0 to 1.
TEST(UiScale, DpiAndXResourcesGiveTheDesktopsFactor) {
    EXPECT_EQ(toolkit::ScaleFromDpi(96), 1.0);
    EXPECT_EQ(toolkit::ScaleFromDpi(192), 2.0);
    EXPECT_EQ(toolkit::ScaleFromDpi(0), 0.0);
    EXPECT_EQ(toolkit::ScaleFromDpi(-96), 0.0);
    // The Xft.dpi line is found among other resources, after a tab or a space, with or without a
    // newline, and may hold a fraction. An empty or non-numeric value, trailing text, a negative
    // number, a longer key, a wildcard key or empty input each give 0.
    const struct {
        const char* resources;
        double dpi;
    } cases[] = {
        {"Xft.dpi:\t192\n", 192},
        {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
        {"Xft.dpi: 120", 120},
        {"Xft.dpi:\t96.5\n", 96.5},
        {"Xft.dpi:\n", 0},
        {"Xft.dpi:\tlarge\n", 0},
        {"Xft.dpi:\t144 dots\n", 0},
        {"Xft.dpi:\t-96\n", 0},
        {"Xft.dpis:\t192\n", 0},
        {"*dpi:\t192\n", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(toolkit::ParseXftDpi(c.resources), c.dpi) << c.resources;
}

// @2x goes before the file name's last extension. A dot in a directory name is not an extension,
// so with none @2x goes at the end.
TEST(UiScale, DoubleSizePicturesSitBesideTheirPicture) {
    EXPECT_EQ(CImageCache::DoubleSizePath("/skin/Main.png"), "/skin/Main@2x.png");
    EXPECT_EQ(CImageCache::DoubleSizePath("/skin.d/Main"), "/skin.d/Main@2x");
    EXPECT_EQ(CImageCache::DoubleSizePath("a.b.png"), "a.b@2x.png");
}

// Pixels compare as 0xAARRGGBB, the same order as the layout's colours: kGreen is the root's
// background and kBlue the frame's border.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kGreen = 0xFF00FF00;

// Laid out in 200x100 layout pixels: btn has a double-size picture, plain has only a 1x one, and
// frame has a one-pixel border. Every probe outside them sees the green root.
const wchar_t* kScaledLayout =
    LR"(<Window size="200,100">
  <VerticalLayout name="root" bkcolor="#FF00FF00">
    <Button name="btn" float="true" pos="20,20,60,40" normalimage="file='pic.png'"/>
    <Control name="plain" float="true" pos="100,20,140,40" bkimage="file='only1x.png'"/>
    <Control name="frame" float="true" pos="100,60,140,90" bordersize="1" bordercolor="#FF0000FF"/>
  </VerticalLayout></Window>)";

// A UI thread whose windows get the given scale; the display reports 1.
class CScaledWindowTest : public ::testing::Test {
protected:
    // The loop below calls this once per scale in one process, so the cache is cleared first and
    // nothing loaded at an earlier scale carries over.
    void Start(double scale) {
        CPaintManagerUI::SetResourcePath(m_dir.Path().wstring().c_str());
        CImageCache::Clear();
        // pic.png is red; its double-size rendering is blue, so a probe tells which was drawn.
        WritePicture(m_dir / "pic.png", 40, 20, kRed);
        // The double-size picture is exactly twice the 40x20 one.
        WritePicture(m_dir / "pic@2x.png", 80, 40, kBlue);
        WritePicture(m_dir / "only1x.png", 40, 20, kRed);
        toolkit::CTestDriver::COptions options;
        options.dScale = scale;
        m_driver = std::make_unique<toolkit::CTestDriver>(options);
        ASSERT_TRUE(m_driver->Start(nullptr));
        // The window is made inside Call so it lives on the UI thread that owns m_window. A null
        // HWND from Create fails the assertion.
        ASSERT_TRUE(m_driver->Call([this] {
            m_window = std::make_unique<CRecordingWindow>(L"Scaled", kScaledLayout);
            return m_window->Create(nullptr, L"Scaled", WS_POPUP | WS_VISIBLE, 0, 10, 10, 200, 100) !=
                   nullptr;
        }));
    }
    // The null check lets TearDown run twice: once by hand per loop case, and again by the
    // framework after m_driver was reset. The window is released on the UI thread before Stop ends
    // that thread.
    void TearDown() override {
        if (!m_driver) return;
        m_driver->Call([this] { m_window.reset(); });
        m_driver->Stop();
        EXPECT_FALSE(m_driver->TimedOut());
    }

    testsupport::ScratchDir m_dir;
    std::unique_ptr<toolkit::CTestDriver> m_driver;
    std::unique_ptr<CRecordingWindow> m_window;  // UI thread
};

TEST_F(CScaledWindowTest, AtEachScaleTheWindowPicturesAndBordersFillTheirScaledPlaces) {
    const struct {
        double scale;
        std::uint32_t picture;  // the double-size rendering from 1.5 on
    } cases[] = {{1.0, kRed}, {1.25, kRed}, {1.5, kBlue}, {2.0, kBlue}, {3.0, kBlue}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        Start(c.scale);
        // Layout coordinates are scaled and truncated to a screen pixel. At 1.25, (59.5, 39.5)
        // gives (74, 49): the last pixel of the button, which spans 25..75 x 25..50. (19, 30)
        // gives x 23, left of it.
        auto at = [&](double x, double y) {
            return m_driver->PixelAt(L"Scaled", static_cast<int>(x * c.scale), static_cast<int>(y * c.scale));
        };
        const SIZE size = m_driver->GetScreenSize(L"Scaled").value_or(SIZE{});
        EXPECT_EQ(size.cx, std::lround(200 * c.scale));
        EXPECT_EQ(size.cy, std::lround(100 * c.scale));
        // Window messages and controls keep layout pixels.
        const RECT rc = m_driver->GetWindowRect(L"Scaled").value_or(RECT{});
        EXPECT_EQ(rc.right - rc.left, 200);
        EXPECT_EQ(m_driver->GetPos(L"Scaled", L"btn").value_or(RECT{}), (RECT{20, 20, 60, 40}));

        EXPECT_EQ(at(40, 30), c.picture);
        EXPECT_EQ(at(21, 21), c.picture);  // the picture reaches its corners
        EXPECT_EQ(at(59.5, 39.5), c.picture);
        EXPECT_EQ(at(19, 30), kGreen);  // and no further
        EXPECT_EQ(at(120, 30), kRed);   // no double size: the 1x picture, stretched
        // A one-pixel border is as thick as one layout pixel.
        EXPECT_EQ(at(100.2, 75), kBlue);
        EXPECT_EQ(at(102, 75), kGreen);
        EXPECT_EQ(at(160, 50), kGreen);
        const auto png = (m_dir / "scaled.png").string();
        ASSERT_TRUE(m_driver->Screenshot(L"Scaled", png));
        auto shot = toolkit::LoadPng(png);
        ASSERT_NE(shot, nullptr);
        // The screenshot is taken in screen pixels, so its width matches the scaled size, not 200.
        EXPECT_EQ(shot->Width(), size.cx);
        EXPECT_EQ(shot->PixelAt(static_cast<int>(10 * c.scale), static_cast<int>(50 * c.scale)), kGreen);
        // A fresh driver per scale: Start makes a new one.
        TearDown();
        m_driver.reset();
    }
}

TEST_F(CScaledWindowTest, ACapturedControlHasAPixelForEveryScreenPixel) {
    Start(2.0);
    m_driver->Call([this] {
        CControlUI* button = m_window->Find(L"btn");
        HBITMAP bitmap = CRenderEngine::GenerateBitmap(&m_window->m_pm, button, button->GetPos());
        ASSERT_NE(bitmap, nullptr);
        BITMAP info;
        ASSERT_EQ(::GetObjectW(bitmap, sizeof(info), &info), static_cast<int>(sizeof(info)));
        // At scale 2 the 40x20 layout control captures as 80x40. bmBits is read directly, so the
        // capture is a DIB with 32-bit pixels.
        EXPECT_EQ(info.bmWidth, 80);
        EXPECT_EQ(info.bmHeight, 40);
        const auto* pixels = static_cast<const std::uint32_t*>(info.bmBits);
        EXPECT_EQ(pixels[0], kBlue);
        // 39 * 80 + 79 is the last of the 3200 pixels.
        EXPECT_EQ(pixels[39 * 80 + 79], kBlue);
        // Drawn back over its place, the capture covers exactly the control's screen pixels.
        HDC memory = ::CreateCompatibleDC(m_window->m_pm.GetPaintDC());
        // previous is reselected before DeleteObject, because GDI does not delete a bitmap still
        // selected into a DC.
        HGDIOBJ previous = ::SelectObject(memory, bitmap);
        auto* writable = static_cast<std::uint32_t*>(info.bmBits);
        // Turning the capture red tells it apart from the blue button repainted underneath it.
        for (int i = 0; i < 80 * 40; ++i) writable[i] = kRed;
        m_window->m_pm.Paint();
        toolkit::ICanvas* canvas = m_window->m_pm.GetPaintDC()->Canvas();
        canvas->Save();
        // Under the 2x canvas scale, the destination 20,20 40x20 in layout pixels lands on screen
        // 40..120 x 40..80 and takes the 80x40 source one to one. The probes at 39 and 120 check
        // that nothing spills over. Save and Restore keep the scale from lasting into later
        // painting.
        canvas->Scale(2, 2);
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        EXPECT_TRUE(::AlphaBlend(m_window->m_pm.GetPaintDC(), 20, 20, 40, 20, memory, 0, 0, 80, 40, blend));
        canvas->Restore();
        CGdiBitmap* target = m_window->m_pm.GetPaintDC()->Target();
        EXPECT_EQ(target->PixelAt(40, 40), kRed);
        EXPECT_EQ(target->PixelAt(119, 79), kRed);
        EXPECT_EQ(target->PixelAt(120, 60), kGreen);
        EXPECT_EQ(target->PixelAt(39, 60), kGreen);
        ::SelectObject(memory, previous);
        ::DeleteDC(memory);
        ::DeleteObject(bitmap);
    });
}

}  // namespace
}  // namespace toolkittest
