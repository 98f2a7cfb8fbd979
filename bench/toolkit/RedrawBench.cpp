// Full redraw of a 650 x 520 window: a background picture, twenty controls (buttons with
// pictures, texts, an edit field, a combo box, check boxes, a progress bar) and text, one of
// whose texts changes every frame like a percentage. Prints the time of one whole WM_PAINT
// (layout check, clearing, painting the tree), headless and, where SDL's dummy video starts,
// including the copy to the window surface, at screen scales 1 and 2 (a 1300 x 1040 back buffer).
// Target: under 4 ms per frame.
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/PngFile.h"
#include "toolkit/TestDriver.h"
#include "toolkit/UIlib.h"

using namespace DuiLib;

namespace {

// Each measurement paints kFrames + 1 frames: the first is reported on its own, and the other 400
// give the statistics.
constexpr int kFrames = 400;

void WriteGradient(const std::filesystem::path& path, int w, int h, double r, double g, double b) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgb(gradient, 0, r, g, b);
    cairo_pattern_add_color_stop_rgb(gradient, 1, b, r, g);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    cairo_pattern_destroy(gradient);
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, path.string().c_str());
    cairo_surface_destroy(surface);
}

// Pictures are named by bare file name and resolve against the resource path that main sets. They
// must therefore be written before any window builds this layout. Measure relies on the control
// named "percent".
const wchar_t* kLayout =
    LR"(<Window size="650,520" caption="0,0,0,40" roundcorner="6,6">
  <Font id="0" name="DejaVu Sans" size="13" default="true"/>
  <Font id="1" name="DejaVu Sans" size="20" bold="true"/>
  <VerticalLayout name="background" bkimage="file='bg.png'">
    <Label float="true" pos="20,10,400,40" text="Vantorel Movelo" font="1" textcolor="#FFFFFFFF"/>
    <Button name="minbtn" float="true" pos="580,8,604,32" normalimage="btn.png" hotimage="btn_hot.png"/>
    <Button name="closebtn" float="true" pos="610,8,634,32" normalimage="btn.png" hotimage="btn_hot.png"/>
    <Text float="true" pos="40,80,610,140" textcolor="#FFF0F0F0"
          text="Download YouTube videos, playlists and subtitles in 8K, 5K, 4K and 1080p. Free, clean, no ads, no bundles."/>
    <Label float="true" pos="40,160,200,190" text="Install folder:" textcolor="#FFFFFFFF"/>
    <Edit float="true" pos="200,160,520,190" text="/opt/Vantorel Movelo" bkcolor="#FFFFFFFF" textcolor="#FF202020"/>
    <Button float="true" pos="530,160,610,190" text="Browse" normalimage="btn.png" textcolor="#FF202020"/>
    <Label float="true" pos="40,200,200,230" text="Language:" textcolor="#FFFFFFFF"/>
    <Combo float="true" pos="200,200,400,230" bkcolor="#FFFFFFFF" textcolor="#FF202020" text="English"/>
    <CheckBox float="true" pos="40,250,60,270" normalimage="btn.png" selectedimage="btn_hot.png" selected="true"/>
    <Label float="true" pos="70,250,400,270" text="I accept the licence agreement" textcolor="#FFFFFFFF"/>
    <CheckBox float="true" pos="40,280,60,300" normalimage="btn.png" selectedimage="btn_hot.png"/>
    <Label float="true" pos="70,280,400,300" text="Join the customer experience programme" textcolor="#FFFFFFFF"/>
    <Label float="true" pos="40,330,300,360" text="Downloading..." textcolor="#FFFFFFFF"/>
    <Progress float="true" pos="40,365,610,380" bkimage="bar_bk.png" foreimage="bar_fg.png" value="42"/>
    <Label name="percent" float="true" pos="520,330,610,360" text="42%" align="right" textcolor="#FFFFFFFF"/>
    <Label float="true" pos="40,390,200,410" text="00:03:12" textcolor="#FFDDDDDD"/>
    <Label float="true" pos="400,390,610,410" text="2.40MB/s" align="right" textcolor="#FFDDDDDD"/>
    <Button float="true" pos="245,440,405,490" text="Install Now" font="1" normalimage="btn.png" textcolor="#FF202020"/>
    <Label float="true" pos="40,495,610,515" text="ダウンロード 下载 — Licence · Privacy" align="center" textcolor="#FFCCCCCC"/>
  </VerticalLayout></Window>)";

// On WM_CREATE it binds its paint manager to the new window and attaches the built layout. Every
// other message, WM_PAINT included, is offered to the paint manager first.
class CBenchWindow : public CWindowWnd {
public:
    LPCTSTR GetWindowClassName() const override { return L"Bench"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == WM_CREATE) {
            m_pm.Init(m_hWnd);
            CDialogBuilder builder;
            m_pm.AttachDialog(builder.Create(kLayout, nullptr, nullptr, &m_pm));
            return 0;
        }
        LRESULT lRes = 0;
        // When the paint manager takes a message, its result is returned; otherwise default window
        // handling runs.
        if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
    CPaintManagerUI m_pm;
};

// All values are in milliseconds. first is the opening frame, which is kept out of mean, median
// and p95.
struct CFigures {
    double first = 0;
    double mean = 0;
    double median = 0;
    double p95 = 0;
};

// Paints kFrames frames through WM_PAINT (RedrawWindow), changing the percentage each time;
// with a path, writes the last frame there.
CFigures Measure(toolkit::CTestDriver& driver, const std::string& strPng) {
    // The whole run happens in the callable given to driver.Call, and the CFigures it returns
    // becomes Measure's result.
    return driver.Call([&strPng] {
        CBenchWindow window;
        window.Create(nullptr, L"Bench", WS_POPUP | WS_VISIBLE, 0, 100, 100, 650, 520);
        // The loop dereferences this control without a check, so the layout must keep a control
        // named "percent".
        CControlUI* percent = window.m_pm.FindControl(L"percent");
        std::vector<double> times;
        // i runs from 0 to kFrames inclusive, which is 401 frames. i % 101 cycles the text from
        // "0%" to "100%", so the text's width changes as well as its digits.
        for (int i = 0; i <= kFrames; ++i) {
            percent->SetText((std::to_wstring(i % 101) + L"%").c_str());
            // Only the redraw is timed. With RDW_UPDATENOW, the WM_PAINT happens before
            // RedrawWindow returns, and the SetText call lies outside the timed span.
            const auto start = std::chrono::steady_clock::now();
            ::RedrawWindow(window.GetHWND(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        // The saved frame is the last one painted. With i = 400, 400 % 101 = 97, so it shows
        // "97%".
        if (!strPng.empty()) toolkit::SavePng(*window.m_pm.GetPaintDC()->Target(), strPng);
        ::DestroyWindow(window.GetHWND());
        CFigures figures;
        figures.first = times.front();
        // The first frame is removed before sorting so it affects none of the statistics.
        times.erase(times.begin());
        std::sort(times.begin(), times.end());
        // Each of the 400 times adds t / 400.
        for (double t : times) figures.mean += t / times.size();
        // With 400 values, index 200 is the upper of the two middle ones.
        figures.median = times[times.size() / 2];
        // 400 * 95 / 100 = 380, an index within 0..399.
        figures.p95 = times[times.size() * 95 / 100];
        return figures;
    });
}

void Print(const char* name, const CFigures& f) {
    std::printf("  %-38s first %6.2f ms   mean %5.2f ms   median %5.2f ms   p95 %5.2f ms\n", name, f.first,
                f.mean, f.median, f.p95);
}

}  // namespace

int main(int argc, char** argv) {
    // --png FILE writes the headless frame, to look at.
    const std::string png = argc > 2 && std::string(argv[1]) == "--png" ? argv[2] : "";
    // The process id in the folder name keeps concurrent runs from sharing or deleting each
    // other's pictures.
    const auto dir = std::filesystem::temp_directory_path() / ("movelo-redraw-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Sizes match the layout: bg.png is the 650 x 520 window, btn.png fits the 24 x 24 title
    // buttons, and the bar pictures fit the progress bar's 570 x 15 box.
    WriteGradient(dir / "bg.png", 650, 520, 0.10, 0.25, 0.45);
    WriteGradient(dir / "btn.png", 24, 24, 0.9, 0.9, 0.9);
    WriteGradient(dir / "btn_hot.png", 24, 24, 1.0, 0.8, 0.3);
    WriteGradient(dir / "bar_bk.png", 570, 15, 0.3, 0.3, 0.3);
    WriteGradient(dir / "bar_fg.png", 570, 15, 0.2, 0.6, 1.0);
    // This must be set before any window is created, since the layout loads its pictures by name.
    CPaintManagerUI::SetResourcePath(dir.wstring().c_str());

    std::printf(
        "Full redraw of a 650 x 520 window, 20 controls, background picture, %d frames, at screen scales 1 "
        "and 2 (target < 4 ms)\n",
        kFrames);
    // Scale 2 paints the same layout into a 1300 x 1040 back buffer (fonts, pictures and
    // borders at twice the size), as on a 2x screen.
    CFigures figures[2][2];
    // Cleared when the SDL dummy driver fails to start at either scale; the SDL rows are then not
    // printed.
    bool dummy = true;
    for (int scale = 1; scale <= 2; ++scale) {
        {
            // The braces end the headless driver's lifetime before the SDL driver for the same
            // scale is constructed.
            toolkit::CTestDriver::COptions options;
            options.dScale = scale;
            toolkit::CTestDriver driver(options);
            driver.Start(nullptr);
            // The PNG comes only from the headless run at scale 1, so it is the 650 x 520 frame.
            figures[scale - 1][0] = Measure(driver, scale == 1 ? png : "");
            driver.Stop();
        }
        // A non-headless driver on SDL's dummy video driver, so each frame is also copied to a
        // window surface.
        toolkit::CTestDriver::COptions options;
        options.bHeadless = false;
        options.pszSdlDriver = "dummy";
        options.dScale = scale;
        toolkit::CTestDriver driver(options);
        if (driver.Start(nullptr)) {
            figures[scale - 1][1] = Measure(driver, "");
            driver.Stop();
        } else {
            dummy = false;
        }
    }
    // The first index is the scale minus one; the second is 0 for headless and 1 for SDL dummy.
    Print("headless (paint only), scale 1", figures[0][0]);
    Print("headless (paint only), scale 2", figures[1][0]);
    if (dummy) {
        Print("SDL dummy (paint + present), scale 1", figures[0][1]);
        Print("SDL dummy (paint + present), scale 2", figures[1][1]);
    } else {
        std::printf("  SDL dummy video: not available\n");
    }
    // Removes the generated pictures together with their folder.
    std::filesystem::remove_all(dir);
    return 0;
}
