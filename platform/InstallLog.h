#pragma once
// The installer's log, one file per run, kept for the user and for support:
// "<folder>/install-YYYYMMDD-HHMMSS.log", the newest ten kept. Each event is one line with a time
// stamp and an area ("check", "probe", "range", "join", "signature", "setup", "page", ...), written
// by one system call, so a line is whole even when the process is killed right after it. Texts are
// stored as given except control characters and invalid UTF-8, which are escaped, so a server's
// answer cannot forge a line. Before a log is opened (and when it cannot be), lines go nowhere.
// Thread-safe.
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

class CInstallLog {
public:
    static constexpr size_t kKeptLogs = 10;

    CInstallLog() = default;
    ~CInstallLog();
    CInstallLog(const CInstallLog&) = delete;
    CInstallLog& operator=(const CInstallLog&) = delete;

    // Makes `folder` (for this user alone) when missing, opens a new log file in it and deletes
    // the oldest logs beyond `keep` (the new one counted). False when no file could be made.
    bool Open(const std::wstring& folder, size_t keep = kKeptLogs);
    void Close();
    // The open log's path; empty when none is open.
    std::wstring Path() const;
    void Write(std::string_view area, std::string_view text);

private:
    mutable std::mutex m_mtx;
    int m_fd = -1;
    std::wstring m_strPath;
};

// "<state folder>/logs"; empty when there is no state folder.
std::wstring DefaultInstallLogFolder();

// The process's log.
bool OpenInstallLog(const std::wstring& folder);
std::wstring InstallLogPath();
void CloseInstallLog();

// The one logging function: one line in the process's log.
void LogEvent(std::string_view area, std::string_view text);
// The same with a printf format.
void LogEventF(const char* area, const char* format, ...)
#if defined(__MINGW_PRINTF_FORMAT)
    // mingw's own printf, which knows %zu and %ju like the C library does elsewhere.
    __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Escapes control characters ("\n" -> "\\n", others "\\xHH") and bytes that are not valid UTF-8
// ("\\xHH"), so that the text stays on its line. Exposed for tests.
std::string EscapeLogText(std::string_view text);

}  // namespace platform
