#pragma once
// The progress record that travels from the ranges and runners through the message manager to
// the download window, and the texts for speed and remaining time.
#include <cstdint>
#include <string>

inline constexpr int KIND_DOWNLOAD = 1;
inline constexpr int KIND_INSTALL = 2;

struct _tagDownloadInfo {
    std::string strUrl;      // the range's address (range reports); empty in the manager's records
    std::wstring strStatus;  // installation records: the runner's reported name
    double dPercent = 0.0;   // 0 to 100
    std::string strSpeed;    // "%.2f%s/s"
    std::string strRemain;   // "%02d:%02d:%02d"
    int nIndex = 0;          // range index (range reports)
    int nKind = 0;           // KIND_DOWNLOAD, KIND_INSTALL, 0 in range reports

    // The figures behind the texts above, in the manager's records; bFigures tells they are
    // filled (a record without them is shown by its texts alone).
    bool bFigures = false;
    double dSpeed = 0.0;         // download: bytes per second over the last seconds
    uint64_t nBytesDone = 0;     // download: bytes held over all ranges
    uint64_t nBytesTotal = 0;    // download: bytes of every file being downloaded
    double dSecondsLeft = -1.0;  // download: negative when not known (nothing arrived lately)
    int nSetup = 0;              // installation: which setup runs, counted from 1
    int nSetups = 0;             // installation: of how many
};

// "%.2f%s/s" with B, KB, MB or G; every threshold is strictly greater (1024 stays in bytes).
std::string FormatSpeed(double bytesPerSecond);

struct SplitTime {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};
// Hours, minutes and seconds, each truncated toward zero.
SplitTime SplitSeconds(double seconds);
// The three numbers printed "%02d:%02d:%02d".
std::string FormatRemain(double seconds);
