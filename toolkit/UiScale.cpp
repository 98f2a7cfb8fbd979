/*
 * Keeps the scale in two atomics, a program override and the desktop factor, and converts
 * coordinates with whichever CurrentScale picks. Both setters store only rounded steps or 0, so
 * every scale read here is one of kScaleSteps. Layout to screen rounds to the nearest pixel;
 * screen points back to layout are floored, while rectangles round.
 */
#include "toolkit/UiScale.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "toolkit/NativeWindow.h"

namespace toolkit {

namespace {

// 0 means no override; SetScaleOverride changes it only while no native window exists.
std::atomic<double> g_dOverride{0.0};
// Starts at 1 so conversions work before any backend has reported.
std::atomic<double> g_dDesktop{1.0};

int Floor(double d) {
    return static_cast<int>(std::floor(d));
}

}  // namespace

double RoundScale(double dRaw) {
    // NaN and non-positive values give 1; positive infinity gives the largest step, 3.
    if (!(dRaw > 0) || !std::isfinite(dRaw)) return dRaw > 0 ? kScaleSteps[std::size(kScaleSteps) - 1] : 1.0;
    double best = kScaleSteps[0];
    for (double step : kScaleSteps) {
        // The margin makes a tie keep the earlier, smaller step: 1.125 is 0.125 from both 1 and
        // 1.25 and gives 1, while 0.5 gives 1 and 10 gives 3.
        if (std::fabs(step - dRaw) < std::fabs(best - dRaw) - 1e-9) best = step;
    }
    return best;
}

double ScaleFromDpi(double dDpi) {
    if (!(dDpi > 0) || !std::isfinite(dDpi)) return 0;
    return dDpi / 96.0;
}

double ParseXftDpi(const std::string& strResources) {
    std::istringstream lines(strResources);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        if (name != "Xft.dpi") continue;
        const std::string value = line.substr(colon + 1);
        const char* begin = value.c_str();
        char* end = nullptr;
        const double dpi = std::strtod(begin, &end);
        // No number after the colon gives 0.
        if (end == begin) return 0;
        while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
        // Only trailing blanks may follow the number, so "96 dpi" gives 0.
        if (*end != '\0' || !(dpi > 0) || !std::isfinite(dpi)) return 0;
        return dpi;
    }
    return 0;
}

bool SetScaleOverride(double dScale) {
    if (!CNativeWindow::All().empty()) return false;
    g_dOverride = dScale > 0 ? RoundScale(dScale) : 0.0;
    return true;
}

double CurrentScale() {
    const double override = g_dOverride.load();
    return override > 0 ? override : g_dDesktop.load();
}

void SetDesktopScale(double dRaw) {
    g_dDesktop = dRaw > 0 ? RoundScale(dRaw) : 1.0;
}

int ToScreen(int n) {
    // Example at 1.25: 3 becomes 3.75 and rounds to 4; halves round away from zero.
    return static_cast<int>(std::lround(n * CurrentScale()));
}

RECT ToScreen(const RECT& rc) {
    return RECT{ToScreen(rc.left), ToScreen(rc.top), ToScreen(rc.right), ToScreen(rc.bottom)};
}

POINT ToScreen(POINT pt) {
    return POINT{ToScreen(pt.x), ToScreen(pt.y)};
}

RECT ToLayout(const RECT& rc) {
    const double s = CurrentScale();
    return RECT{static_cast<LONG>(std::lround(rc.left / s)), static_cast<LONG>(std::lround(rc.top / s)),
                static_cast<LONG>(std::lround(rc.right / s)), static_cast<LONG>(std::lround(rc.bottom / s))};
}

POINT ToLayout(POINT pt) {
    // A screen pixel belongs to the layout pixel it lies in.
    const double s = CurrentScale();
    // At 1.5, screen x 2 gives 1.33 and floors to 1, and -1 gives -0.67 and floors to -1, not 0;
    // rectangles round to the nearest instead.
    return POINT{Floor(pt.x / s), Floor(pt.y / s)};
}

}  // namespace toolkit
