// Times every effect's frame computation at the download window's slide size, and at twice that
// (the capture on a screen scaled 2):
//   effects_bench [--sse2] [width height [rounds [first [last]]]]
// For each effect number (all, or first to last: one alone for a profiler) it renders every frame of the
// change from slide "A" to slide "B" `rounds` times (default 5) and prints, in milliseconds, the time to set
// the effect up (tables made once per transition), the mean and slowest frame in processor time of the
// rendering thread (steady on a busy machine), the mean frame in processor time of all the process's
// threads (the rendering thread and the kit's row workers), and the mean frame in wall-clock time.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SamplePictures.h"
#include "effects/EffectCatalog.h"
#include "effects/PixelRuns.h"
#include "effects/RowWorkers.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Processor time of the calling thread, in milliseconds.
double ThreadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Processor time of every thread of the process, in milliseconds.
double ProcessMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

struct CFigures {
    double setup = 0;
    double mean = 0;     // processor time per frame
    double slowest = 0;  // processor time of the slowest frame
    double all = 0;      // processor time of all threads per frame
    double wall = 0;     // wall-clock time per frame
    int count = 0;
};

// Renders every frame of effect n at w x h `rounds` times.
CFigures Measure(int n, int w, int h, int rounds) {
    const effects::CPicture a = fxbench::MakeSlide(w, h, false);
    const effects::CPicture b = fxbench::MakeSlide(w, h, true);
    std::vector<uint32_t> frame(static_cast<size_t>(w) * h);
    const effects::FrameTarget out{frame.data(), w, h};
    CFigures f;
    const Clock::time_point t0 = Clock::now();
    auto effect = effects::CEffectCatalog::Make(n, w, h);
    f.setup = Ms(Clock::now() - t0);
    f.count = effect->FrameCount();
    double total = 0;
    double wall = 0;
    double all = 0;
    for (int r = 0; r < rounds; ++r) {
        for (int k = 1; k < f.count; ++k) {
            const Clock::time_point s = Clock::now();
            const double c = ThreadMs();
            const double p = ProcessMs();
            effect->Render(static_cast<double>(k) / f.count, a, b, out);
            const double ms = ThreadMs() - c;
            all += ProcessMs() - p;
            wall += Ms(Clock::now() - s);
            total += ms;
            f.slowest = std::max(f.slowest, ms);
        }
    }
    const int frames = rounds * (f.count - 1);
    f.mean = total / frames;
    f.wall = wall / frames;
    f.all = all / frames;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    // --sse2: the vectorised pixel runs in their baseline form even where the processor has AVX2.
    if (argc > 1 && std::string(argv[1]) == "--sse2") {
        effects::SelectPixelRuns(false);
        --argc;
        ++argv;
    }
    const int w = argc > 2 ? std::atoi(argv[1]) : 650;
    const int h = argc > 2 ? std::atoi(argv[2]) : 520;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const int first = argc > 4 ? std::max(effects::CEffectCatalog::kFirst, std::atoi(argv[4]))
                               : effects::CEffectCatalog::kFirst;
    const int last = argc > 5 ? std::min(effects::CEffectCatalog::kLast, std::atoi(argv[5]))
                              : (argc > 4 ? first : effects::CEffectCatalog::kLast);

    // The row workers start before the first measurement, as they would have in a running installer.
    const int workers = effects::CRowWorkers::Shared().Threads();
    std::printf("row workers: %d besides the rendering thread; pixel runs: %s\n", workers,
                effects::PixelRunsUseAvx2() ? "AVX2" : "SSE2");
    // At screen scale 2 the captured slide has four times the pixels.
    std::printf(
        "effect frame computation at %d x %d (scale 1) and %d x %d (scale 2), %d rounds, in ms; targets: "
        "cpu mean under 2 at scale 1, cpu mean under 8 and cpu max under 16 at scale 2\n",
        w, h, 2 * w, 2 * h, rounds);
    std::printf("%-4s %-26s %6s %6s %6s %6s %6s %6s | %6s %6s %6s %6s %6s\n", "no.", "kind", "frames",
                "setup", "cpu", "max", "all", "wall", "setup", "cpu", "max", "all", "wall");
    double worstMean[2] = {0, 0}, worstMax[2] = {0, 0}, sumMean[2] = {0, 0}, sumAll[2] = {0, 0};
    int worstNumber[2] = {0, 0}, worstMaxNumber[2] = {0, 0};
    int over[2] = {0, 0};
    const double meanTarget[2] = {2.0, 8.0}, maxTarget[2] = {1e9, 16.0};
    for (int n = first; n <= last; ++n) {
        const effects::EffectInfo info = effects::CEffectCatalog::Describe(n);
        const CFigures f[2] = {Measure(n, w, h, rounds), Measure(n, 2 * w, 2 * h, rounds)};
        char kind[64];
        std::snprintf(kind, sizeof kind, "%s%s%s", info.pszKind, *info.pszSide ? " " : "", info.pszSide);
        std::printf("%-4d %-26s %6d %6.2f %6.2f %6.2f %6.2f %6.2f | %6.2f %6.2f %6.2f %6.2f %6.2f\n", n, kind,
                    f[0].count, f[0].setup, f[0].mean, f[0].slowest, f[0].all, f[0].wall, f[1].setup,
                    f[1].mean, f[1].slowest, f[1].all, f[1].wall);
        std::fflush(stdout);
        for (int s = 0; s < 2; ++s) {
            sumMean[s] += f[s].mean;
            sumAll[s] += f[s].all;
            if (f[s].mean > worstMean[s]) {
                worstMean[s] = f[s].mean;
                worstNumber[s] = n;
            }
            if (f[s].slowest > worstMax[s]) {
                worstMax[s] = f[s].slowest;
                worstMaxNumber[s] = n;
            }
            over[s] += f[s].mean >= meanTarget[s] || f[s].slowest >= maxTarget[s];
        }
    }
    const int numbers = std::max(1, last - first + 1);
    for (int s = 0; s < 2; ++s) {
        std::printf(
            "all effects at scale %d, cpu: mean of means %.2f ms (all threads %.2f ms); slowest mean %.2f ms "
            "(no. %d); slowest frame %.2f ms (no. %d); %d of %d numbers over the target\n",
            s + 1, sumMean[s] / numbers, sumAll[s] / numbers, worstMean[s], worstNumber[s], worstMax[s],
            worstMaxNumber[s], over[s], numbers);
    }
    return 0;
}
