#pragma once
// Motion curves: each maps progress 0..1 to a position, 0 at the start and exactly 1 at the end.
#include <cmath>

namespace effects::motion {

inline constexpr double kPi = 3.14159265358979323846;

inline double Clamp01(double t) { return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t); }

inline double Linear(double t) { return Clamp01(t); }

// Fast start, gentle stop.
inline double EaseOut(double t) {
    const double u = 1.0 - Clamp01(t);
    return 1.0 - u * u * u;
}

// Gentle start and stop.
inline double EaseInOut(double t) {
    t = Clamp01(t);
    return t * t * (3.0 - 2.0 * t);
}

// Runs past the end by about a tenth and comes back: a mass that coasts.
inline double Inertia(double t) {
    t = Clamp01(t);
    constexpr double c1 = 1.70158;
    constexpr double c3 = c1 + 1.0;
    const double u = t - 1.0;
    return 1.0 + c3 * u * u * u + c1 * u * u;
}

// An under-damped spring: overshoots and swings back a few times, settling at 1.
inline double Spring(double t) {
    t = Clamp01(t);
    if (t >= 1.0) return 1.0;
    return 1.0 - std::exp(-5.0 * t) * std::cos(4.5 * kPi * t);
}

// A swing that dies out: 1 at the start, 0 at the end, with alternating signs between.
inline double DampedSwing(double t) {
    t = Clamp01(t);
    if (t >= 1.0) return 0.0;
    return std::exp(-2.5 * t) * std::cos(2.5 * kPi * t);
}

// Progress of a part that starts at `start` and lasts `length` of the whole.
inline double Window(double t, double start, double length) { return Clamp01((t - start) / length); }

}  // namespace effects::motion
