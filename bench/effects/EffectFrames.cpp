// Writes a contact sheet of frames for every effect number, to look at the transitions:
//   effects_frames [--full] [output folder] [width height]
// Each sheet shows six moments of the change from slide "A" to slide "B" over a checkerboard
// (where the frame is transparent the checks show), and the sheet "<n>-blank.png" the same
// change from nothing. Cells are half the frame's size, or with --full the frame itself, pixel for
// pixel, for comparing the frames of two builds (effects_compare).
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SamplePictures.h"
#include "effects/EffectCatalog.h"

namespace {

constexpr double kMoments[] = {0.1, 0.25, 0.4, 0.55, 0.7, 0.85};

void DrawChecks(cairo_t* cr, int x0, int y0, int w, int h) {
    for (int y = 0; y < h; y += 16) {
        for (int x = 0; x < w; x += 16) {
            const bool bDark = ((x + y) / 16) % 2 == 0;
            cairo_set_source_rgb(cr, bDark ? 0.55 : 0.8, bDark ? 0.55 : 0.8, bDark ? 0.55 : 0.8);
            cairo_rectangle(cr, x0 + x, y0 + y, 16, 16);
            cairo_fill(cr);
        }
    }
}

bool WriteSheet(int number, const effects::CPicture& from, const effects::CPicture& to,
                const std::string& path, bool bFull) {
    const int w = to.Width(), h = to.Height();
    const int cellW = bFull ? w : w / 2, cellH = bFull ? h : h / 2;
    auto effect = effects::CEffectCatalog::Make(number, w, h);
    std::vector<uint32_t> frame(static_cast<size_t>(w) * h);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cellW * 3 + 8, cellH * 2 + 4);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (int i = 0; i < 6; ++i) {
        const int count = effect->FrameCount();
        const int k = std::max(1, static_cast<int>(kMoments[i] * count + 0.5));
        effect->Render(static_cast<double>(k) / count, from, to, effects::FrameTarget{frame.data(), w, h});
        const int x0 = (i % 3) * (cellW + 4), y0 = (i / 3) * (cellH + 4);
        DrawChecks(cr, x0, y0, cellW, cellH);
        cairo_surface_t* img = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(frame.data()), CAIRO_FORMAT_ARGB32, w, h, w * 4);
        cairo_save(cr);
        cairo_translate(cr, x0, y0);
        if (!bFull) cairo_scale(cr, 0.5, 0.5);
        cairo_set_source_surface(cr, img, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(img);
    }
    cairo_destroy(cr);
    const bool bOk = cairo_surface_write_to_png(sheet, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(sheet);
    return bOk;
}

}  // namespace

int main(int argc, char** argv) {
    const bool bFull = argc > 1 && std::string(argv[1]) == "--full";
    if (bFull) {
        --argc;
        ++argv;
    }
    const std::filesystem::path folder = argc > 1 ? argv[1] : "effect-frames";
    const int w = argc > 3 ? std::atoi(argv[2]) : 650;
    const int h = argc > 3 ? std::atoi(argv[3]) : 520;
    std::filesystem::create_directories(folder);
    const effects::CPicture a = fxbench::MakeSlide(w, h, false);
    const effects::CPicture b = fxbench::MakeSlide(w, h, true);
    const effects::CPicture blank(w, h);
    int failures = 0;
    for (int n = effects::CEffectCatalog::kFirst; n <= effects::CEffectCatalog::kLast; ++n) {
        const effects::EffectInfo info = effects::CEffectCatalog::Describe(n);
        char name[96];
        std::snprintf(name, sizeof name, "%02d-%s%s%s", n, info.pszKind, *info.pszSide ? "-" : "",
                      info.pszSide);
        std::string base = name;
        for (char& c : base) c = c == ' ' ? '_' : c;
        failures += !WriteSheet(n, a, b, (folder / (base + ".png")).string(), bFull);
        failures += !WriteSheet(n, blank, b, (folder / (base + "-blank.png")).string(), bFull);
    }
    std::printf("sheets written to %s\n", std::filesystem::absolute(folder).c_str());
    return failures == 0 ? 0 : 1;
}
