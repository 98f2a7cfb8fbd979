#pragma once
// The download_one program (the production download path: probe, PlanRanges, ranges, merger) as a
// child process of the test, so that a test can wait for it to end, or kill it mid-transfer as a
// crash, SIGKILL or a power cut would (on Windows TerminateProcess). Its standard output and error
// go to a file.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

class CDownloadOneChild {
public:
    CDownloadOneChild() = default;
    // Kills a child that still runs.
    ~CDownloadOneChild();
    CDownloadOneChild(const CDownloadOneChild&) = delete;
    CDownloadOneChild& operator=(const CDownloadOneChild&) = delete;

    // Starts "download_one URL OUTPUT CA_FILE CONNECTIONS". False when it could not be started.
    bool Start(const std::string& url, const std::filesystem::path& output,
               const std::filesystem::path& caFile, int connections, const std::filesystem::path& log);
    // Starts "download_one --check URL CA_FILE": the update check alone.
    bool StartCheck(const std::string& url, const std::filesystem::path& caFile,
                    const std::filesystem::path& log);
    // The ended child's peak resident memory in KiB; -1 when not known (a running child, Windows).
    long PeakRssKiB() const { return m_nPeakRssKiB; }
    // True while the child has not ended (an ended child is collected here).
    bool Running();
    // Waits for the end, at most `limit` (then it is killed). The exit code; -1 for a child killed
    // or past the limit.
    int Wait(std::chrono::seconds limit);
    // SIGKILL (TerminateProcess), then collects the child.
    void Kill();

private:
    long m_nPeakRssKiB = -1;
#ifdef _WIN32
    void* m_hProcess = nullptr;
    unsigned long m_nExitCode = 0;
#else
    pid_t m_pid = -1;
    int m_nStatus = 0;
#endif
};
