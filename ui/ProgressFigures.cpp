/*
 * Turns byte counts and seconds into the rounded figures shown on the download page. RoundSize
 * keeps tenths of a decimal unit with integer arithmetic only. RoundTimeLeft chooses seconds,
 * minutes or hours and minutes.
 */
#include "ui/ProgressFigures.h"

#include <cmath>

namespace {

constexpr double kLongestTimeLeft = 365.0 * 24 * 3600;

}  // namespace

RoundedSize RoundSize(uint64_t bytes) {
    if (bytes < 1000) return {ESizeUnit::Bytes, bytes, 0};
    const struct {
        ESizeUnit unit;
        uint64_t size;
    } units[] = {{ESizeUnit::Kilo, 1000}, {ESizeUnit::Mega, 1000000}, {ESizeUnit::Giga, 1000000000}};
    for (size_t i = 0; i < sizeof units / sizeof units[0]; ++i) {
        // Tenths of the unit, half up; computed without overflow for any 64-bit count.
        const uint64_t tenthSize = units[i].size / 10;
        // Example: 999,950 bytes in kB: 9999 tenths plus 1 for the remainder 50 ≥ 50 gives 10000,
        // not below 10000, so MB is tried: 9 tenths plus 1 (99,950 ≥ 50,000) gives 10, i.e. 1.0
        // MB.
        const uint64_t tenths = bytes / tenthSize + (bytes % tenthSize >= tenthSize / 2 ? 1 : 0);
        const bool last = i + 1 == sizeof units / sizeof units[0];
        // Gigabytes accept any count, however many tenths result.
        if (tenths < 10000 || last) return {units[i].unit, tenths / 10, static_cast<int>(tenths % 10)};
    }
    return {};
}

RoundedTimeLeft RoundTimeLeft(double seconds) {
    // The negated comparison also rejects NaN; infinity fails the year limit.
    if (!(seconds > 0.0) || seconds > kLongestTimeLeft) return {};
    const double up = std::ceil(seconds);
    if (up < 60.0) return {ETimeLeftUnit::Seconds, static_cast<int>(up), 0};
    // Example: 89.2 s rounds up to 90 s, then 1.5 + 0.5 floors to 2 minutes; 3599.5 s becomes 3600
    // s, 60 minutes, so hours and minutes 1 h 0 min.
    const int minutes = static_cast<int>(std::floor(up / 60.0 + 0.5));
    if (minutes < 60) return {ETimeLeftUnit::Minutes, minutes, 0};
    return {ETimeLeftUnit::HoursMinutes, minutes / 60, minutes % 60};
}
