/*
 * Writes the installer's log. Open makes a per-run file under a checked folder and prunes older
 * logs by sorted name, and Write appends one escaped line at a time under the mutex. The free
 * functions send every call to the one process-wide CInstallLog returned by Log(). Each line is
 * built whole in memory before it reaches the descriptor.
 */
#include "platform/InstallLog.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/FinalPath.h"
#include "platform/Paths.h"
#include "platform/ProcessWide.h"
#include "platform/Services.h"
#include "platform/ShellFolders.h"
#include "platform/TextConv.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr const char* kPrefix = "install-";
constexpr const char* kSuffix = ".log";

// The length of the valid UTF-8 sequence at `p`, or 0.
size_t Utf8SequenceLength(const unsigned char* p, size_t left) {
    // The lead byte's pattern gives the expected length; the payload bits are then gathered. A
    // short tail, a non-continuation byte, an overlong form, a value past U+10FFFF or a surrogate
    // is rejected. Example: C3 A9 gives 2; C0 80 decodes to 0, below kSmallest[2] = 0x80, so 0; ED
    // A0 80 decodes to 0xD800 and gives 0.
    const unsigned char c = p[0];
    size_t length = 0;
    uint32_t code = 0;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) {
        length = 2;
        code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (left < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void AppendHex(std::string& out, unsigned char byte) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
    out += buffer;
}

std::tm LocalTime(std::time_t seconds) {
    std::tm local{};
#ifdef _WIN32
    ::localtime_s(&local, &seconds);
#else
    ::localtime_r(&seconds, &local);
#endif
    return local;
}

// "2026-12-16 22:31:30.123"
std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    // Only the millisecond part is kept here; the seconds come from to_time_t, so 22:31:30.123
    // prints its .123 after the strftime text.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::tm local = LocalTime(std::chrono::system_clock::to_time_t(now));
    char buffer[40];
    const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(buffer + n, sizeof buffer - n, ".%03d", static_cast<int>(ms));
    return buffer;
}

bool IsLogName(const std::string& name) {
    // There must be something between prefix and suffix: "install-.log" is 12 characters, not more
    // than 8 + 4, so it is no log name.
    return name.size() > std::char_traits<char>::length(kPrefix) + std::char_traits<char>::length(kSuffix) &&
           name.rfind(kPrefix, 0) == 0 && name.compare(name.size() - 4, 4, kSuffix) == 0;
}

// Oldest first: the names hold the date and time, so their order is the order of the runs. Each
// is deleted through a handle checked to lie in the folder: a link among them is left alone.
void DeleteOldLogs(const fs::path& folder, size_t keep) {
    std::vector<fs::path> logs;
    std::error_code ec;
    // A folder that cannot be read, or an error part-way, ends the scan with what was found so
    // far; only regular files with the log name count.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (IsLogName(it->path().filename().string()) && it->is_regular_file(ec)) logs.push_back(it->path());
    }
    if (logs.size() <= keep) return;
    std::sort(logs.begin(), logs.end());
    // Deletes the first size - keep names, the oldest; with 12 logs and keep 10, indexes 0 and 1
    // go.
    for (size_t i = 0; i + keep < logs.size(); ++i) RemoveFileIn(FromPath(logs[i]), FromPath(folder));
}

CProcessWide<CInstallLog>& TheLog() {
    return ProcessWide<CInstallLog>();
}

std::shared_ptr<CInstallLog> Log() {
    return TheLog().Shared([] { return new CInstallLog(); });
}

}  // namespace

std::string EscapeLogText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // Each step consumes one byte or one whole valid UTF-8 sequence; a backslash is doubled, so an
    // escape in the output came from this function. Example: a, tab, b, 0xFF becomes "a\tb\xFF".
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = bytes[i];
        if (c == '\n') {
            out += "\\n";
            ++i;
        } else if (c == '\r') {
            out += "\\r";
            ++i;
        } else if (c == '\t') {
            out += "\\t";
            ++i;
        } else if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            AppendHex(out, c);
            ++i;
        } else {
            const size_t length = Utf8SequenceLength(bytes + i, text.size() - i);
            if (length == 0) {
                AppendHex(out, c);
                ++i;
            } else {
                out.append(text.data() + i, length);
                i += length;
            }
        }
    }
    return out;
}

CInstallLog::~CInstallLog() {
    Close();
}

bool CInstallLog::Open(const std::wstring& folder, size_t keep) {
    std::lock_guard<std::mutex> lock(m_mtx);
    // Opening again closes the current file first, so a failed Open leaves no log open and Path
    // empty.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_strPath.clear();
    if (folder.empty()) return false;
    // The folder is usually one the user's unelevated programs can write: a link or junction on
    // the way would steer the log (and the deletion of old ones) elsewhere.
    const fs::path dir = ToPath(folder);
    // When the folder cannot be made or fails the check, no file is opened.
    if (!MakeCheckedFolder(folder)) return false;

    char stamp[32];
    const std::tm local = LocalTime(std::time(nullptr));
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // Two runs within one second get "-2", "-3", ... rather than sharing a file.
    for (int n = 1; n < 100 && m_fd < 0; ++n) {
        // n runs from 1 to 99: the first name has no number and later ones add "-n". Only EEXIST
        // moves on to the next name; any other failure ends the loop with m_fd still -1.
        std::string name = std::string(kPrefix) + stamp + (n > 1 ? "-" + std::to_string(n) : "") + kSuffix;
        const fs::path path = dir / name;
        m_fd = OpenFileIn(FromPath(path), FromPath(dir), FileMode::CreateNew, FileAccessRights::OwnerOnly);
        if (m_fd >= 0)
            m_strPath = FromPath(path);
        else if (errno != EEXIST)
            break;
    }
    if (m_fd < 0) return false;
    // A keep of 0 is raised to 1 so the prune never asks to remove every log; pruning runs only
    // after a file was made.
    DeleteOldLogs(dir, std::max<size_t>(keep, 1));
    return true;
}

void CInstallLog::Close() {
    std::lock_guard<std::mutex> lock(m_mtx);
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_strPath.clear();
}

std::wstring CInstallLog::Path() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_strPath;
}

void CInstallLog::Write(std::string_view area, std::string_view text) {
    std::lock_guard<std::mutex> lock(m_mtx);
    if (m_fd < 0) return;
    std::string line = TimeStamp();
    line += ' ';
    line += EscapeLogText(area);
    line += ": ";
    line += EscapeLogText(text);
    line += '\n';
    const char* data = line.data();
    size_t left = line.size();
    // write may take part of the line; the loop sends the rest and retries after a signal
    // interruption.
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a full disk loses the line, never the installation
        data += n;
        left -= static_cast<size_t>(n);
    }
}

std::wstring DefaultInstallLogFolder() {
    std::wstring state;
    if (!ShellFolders()->StateFolder(state) || state.empty()) return L"";
    return state + kPathSeparator + L"logs";
}

bool OpenInstallLog(const std::wstring& folder) {
    return Log()->Open(folder);
}

std::wstring InstallLogPath() {
    return Log()->Path();
}

void CloseInstallLog() {
    Log()->Close();
}

void LogEvent(std::string_view area, std::string_view text) {
    Log()->Write(area, text);
}

void LogEventF(const char* area, const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    // vsnprintf consumes args, so the copy keeps a second pass possible for long texts.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // n excludes the terminator, so 511 characters fit the 512-byte buffer; 512 or more take the
    // second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        LogEvent(area, std::string_view(small, static_cast<size_t>(n)));
        return;
    }
    // n + 1 leaves room for the terminator vsnprintf writes; resize then drops it so the string
    // holds n characters.
    std::string large(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(large.data(), large.size(), format, again);
    va_end(again);
    large.resize(static_cast<size_t>(n));
    LogEvent(area, large);
}

}  // namespace platform
