/*
 * Turns a byte rate and a count of seconds into the texts a progress record shows. FormatRemain
 * builds on SplitSeconds, and both texts are written into fixed stack buffers before they are
 * returned as strings.
 */
#include "download/DownloadInfo.h"

#include <cstdio>

std::string FormatSpeed(double value) {
    const char* unit = "B";
    // Example: 1536 bytes per second passes only the KB test, is divided by 1024 and prints
    // "1.50KB/s".
    if (value > 1073741824.0) {
        unit = "G";
        value /= 1073741824.0;
    } else if (value > 1048576.0) {
        unit = "MB";
        value /= 1048576.0;
    } else if (value > 1024.0) {
        unit = "KB";
        value /= 1024.0;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%s/s", value, unit);
    return text;
}

SplitTime SplitSeconds(double t) {
    SplitTime split;
    // Example: 3725.9 gives 1 hour, then 125.9 / 60 truncates to 2 minutes, then 5.9 truncates to
    // 5 seconds.
    split.hours = static_cast<int>(t / 3600.0);
    split.minutes = static_cast<int>((t - split.hours * 3600) / 60.0);
    split.seconds = static_cast<int>(t - split.hours * 3600 - split.minutes * 60);
    return split;
}

std::string FormatRemain(double seconds) {
    const SplitTime split = SplitSeconds(seconds);
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", split.hours, split.minutes, split.seconds);
    return text;
}
