#pragma once
// The figures of the download page's size and time-left lines, rounded as a person reads them;
// the words around them are the catalogue's (the page puts them together). FormatSpeed and
// FormatRemain in DownloadInfo.h stay as they are beside these.
#include <cstdint>

// A byte count in decimal units with one decimal: "12.4 MB" is {Mega, 12, 4}. Below 1000 bytes the
// unit is bytes and the tenth is 0. The unit is chosen after rounding, so 999,950 bytes are
// 1.0 MB rather than 1000.0 kB; gigabytes are the largest unit.
enum class ESizeUnit { Bytes, Kilo, Mega, Giga };
struct RoundedSize {
    ESizeUnit unit = ESizeUnit::Bytes;
    uint64_t whole = 0;
    int tenth = 0;
};
RoundedSize RoundSize(uint64_t bytes);

// Time left in the coarsest unit that still says something: whole seconds (rounded up) under a
// minute, minutes (rounded to the nearest) under an hour, then hours and minutes. Nothing left
// (0), or a figure that is no time (negative, NaN, infinite, or beyond a year): Unknown.
enum class ETimeLeftUnit { Unknown, Seconds, Minutes, HoursMinutes };
struct RoundedTimeLeft {
    ETimeLeftUnit unit = ETimeLeftUnit::Unknown;
    int first = 0;   // seconds, minutes or hours
    int second = 0;  // the minutes beside the hours
};
RoundedTimeLeft RoundTimeLeft(double seconds);
