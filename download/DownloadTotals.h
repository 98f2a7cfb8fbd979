#pragma once
// The process-wide totals of the files being downloaded: their bytes, their count and the share
// of one file in the overall percentage. The download job adds each planned file (through
// PlanRanges) and resets the totals before it starts over; the message manager's timer reads them.
// Every operation is safe from any thread.
#include <cstdint>

class DownloadTotals {
public:
    // Total bytes += size (modulo 2^32, like every size here); file count += 1;
    // file weight = 1 / file count, kept as a float.
    static void AddFile(uint32_t size);
    // Undoes one AddFile(size) (a file planned again); the count never goes below 0.
    static void RemoveFile(uint32_t size);
    // Total bytes and file count back to 0; the weight keeps its value until the next AddFile.
    static void Reset();

    static uint32_t TotalBytes();
    static int FileCount();
    static float FileWeight();
};
