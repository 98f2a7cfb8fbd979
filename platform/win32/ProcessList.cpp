/*
 * Lists the processes of this process's session and ends one only after confirming it still runs
 * the expected image there. SnapshotProcesses takes a Toolhelp snapshot, drops the idle process
 * and other sessions, and sorts the rest by id. EndProcess and ImageNameOf open a handle first,
 * which pins the process. The name and session are then read from that same object, so an id
 * reused after the snapshot cannot redirect the check or the termination.
 */
#include "platform/ProcessList.h"

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/InstallLog.h"
#include "platform/SessionRule.h"
#include "platform/TextConv.h"
#include "platform/win32/Handle.h"

namespace platform {
namespace {

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The image name through an open handle, so that it names the process the handle pins.
std::wstring ImageNameOfHandle(HANDLE process) {
    // The 32768 characters cover the longest extended-length path. On input size is the capacity,
    // and on output it is the count of characters written.
    wchar_t path[32768];
    DWORD size = static_cast<DWORD>(std::size(path));
    if (!::QueryFullProcessImageNameW(process, 0, path, &size)) return L"";
    return FileNameOf(std::wstring(path, size));
}

std::optional<uint32_t> SessionOf(DWORD id) {
    DWORD session = 0;
    if (!::ProcessIdToSessionId(id, &session)) return std::nullopt;
    return session;
}

std::optional<uint32_t> OwnSession() {
    return SessionOf(::GetCurrentProcessId());
}

std::string Describe(const ProcessEntry& entry) {
    return WideToUtf8(entry.strImageName) + " (process " + std::to_string(entry.nId) + ")";
}

}  // namespace

bool SnapshotProcesses(std::vector<ProcessEntry>& out) {
    out.clear();
    CHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.Valid()) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    // Read once: every entry is compared against this value, and IsOwnSession decides how an
    // unknown session on either side is treated.
    const std::optional<uint32_t> own = OwnSession();
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more;
         more = ::Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ProcessID == 0) continue;  // the idle process runs no image
        if (!IsOwnSession(own, SessionOf(entry.th32ProcessID))) continue;
        out.push_back(ProcessEntry{entry.th32ProcessID, entry.szExeFile});
    }
    std::sort(out.begin(), out.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.nId < b.nId; });
    return true;
}

std::wstring ImageNameOf(uint32_t id) {
    CHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    return process.Valid() ? ImageNameOfHandle(process.Get()) : L"";
}

bool EndProcess(const ProcessEntry& entry, unsigned waitMs) {
    if (entry.nId == 0) return false;
    // The handle pins the process, so the name checked is the name of what is ended.
    CHandle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.nId));
    if (!process.Valid()) return false;
    // Case-insensitive ordinal match of the snapshot's name against the pinned process's name. A
    // failed name query gives an empty string, which fails unless the entry's name is empty too.
    if (::CompareStringOrdinal(ImageNameOfHandle(process.Get()).c_str(), -1, entry.strImageName.c_str(), -1,
                               TRUE) != CSTR_EQUAL)
        return false;
    if (!IsOwnSession(OwnSession(), SessionOf(::GetProcessId(process.Get())))) {
        LogEvent("process", "not ending " + Describe(entry) + ": it runs in another session");
        return false;
    }
    LogEvent("process", "ending " + Describe(entry));
    if (!::TerminateProcess(process.Get(), 1)) {
        LogEventF("process", "ending process %u failed (error %lu)", entry.nId, ::GetLastError());
        return false;
    }
    ::WaitForSingleObject(process.Get(), waitMs);
    return true;
}

}  // namespace platform
