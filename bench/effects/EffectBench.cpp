// Times every effect's frame computation at the download window's slide size:
//   effects_bench [width height [rounds]]
// For each effect number it renders every frame of the change from slide "A" to slide "B"
// `rounds` times (default 5) and prints, in milliseconds, the time to set the effect up (tables
// made once per transition), the mean and slowest frame in processor time of the rendering
// thread (steady on a busy machine), and the mean frame in wall-clock time.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "SamplePictures.h"
#include "effects/EffectCatalog.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Processor time of the calling thread, in milliseconds.
double ThreadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const int w = argc > 2 ? std::atoi(argv[1]) : 650;
    const int h = argc > 2 ? std::atoi(argv[2]) : 520;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const effects::CPicture a = fxbench::MakeSlide(w, h, false);
    const effects::CPicture b = fxbench::MakeSlide(w, h, true);
    std::vector<uint32_t> frame(static_cast<size_t>(w) * h);
    const effects::FrameTarget out{frame.data(), w, h};

    std::printf("effect frame computation at %d x %d, %d rounds (target: under 8 ms per frame)\n", w, h, rounds);
    std::printf("%-4s %-26s %6s %8s %8s %8s %9s\n", "no.", "kind", "frames", "setup", "cpu mean", "cpu max",
                "wall mean");
    double worstMean = 0, worstMax = 0, sumMean = 0;
    int worstNumber = 0;
    for (int n = effects::CEffectCatalog::kFirst; n <= effects::CEffectCatalog::kLast; ++n) {
        const effects::EffectInfo info = effects::CEffectCatalog::Describe(n);
        const Clock::time_point t0 = Clock::now();
        auto effect = effects::CEffectCatalog::Make(n, w, h);
        const double setup = Ms(Clock::now() - t0);
        const int count = effect->FrameCount();
        double total = 0, slowest = 0, wall = 0;
        for (int r = 0; r < rounds; ++r) {
            for (int k = 1; k < count; ++k) {
                const Clock::time_point s = Clock::now();
                const double c = ThreadMs();
                effect->Render(static_cast<double>(k) / count, a, b, out);
                const double ms = ThreadMs() - c;
                wall += Ms(Clock::now() - s);
                total += ms;
                slowest = std::max(slowest, ms);
            }
        }
        const int frames = rounds * (count - 1);
        const double mean = total / frames;
        char kind[64];
        std::snprintf(kind, sizeof kind, "%s%s%s", info.pszKind, *info.pszSide ? " " : "", info.pszSide);
        std::printf("%-4d %-26s %6d %8.2f %8.2f %8.2f %9.2f\n", n, kind, count, setup, mean, slowest, wall / frames);
        sumMean += mean;
        if (mean > worstMean) {
            worstMean = mean;
            worstNumber = n;
        }
        worstMax = std::max(worstMax, slowest);
    }
    const int numbers = effects::CEffectCatalog::kLast - effects::CEffectCatalog::kFirst + 1;
    std::printf("all effects, cpu: mean of means %.2f ms; slowest mean %.2f ms (no. %d); slowest frame %.2f ms\n",
                sumMean / numbers, worstMean, worstNumber, worstMax);
    return 0;
}
