#include "platform/ProcessList.h"

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <algorithm>

#include "platform/win32/Handle.h"

namespace platform {
namespace {

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The image name through an open handle, so that it names the process the handle pins.
std::wstring ImageNameOfHandle(HANDLE process) {
    wchar_t path[32768];
    DWORD size = static_cast<DWORD>(std::size(path));
    if (!::QueryFullProcessImageNameW(process, 0, path, &size)) return L"";
    return FileNameOf(std::wstring(path, size));
}

}  // namespace

bool SnapshotProcesses(std::vector<ProcessEntry>& out) {
    out.clear();
    CHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.Valid()) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more;
         more = ::Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ProcessID == 0) continue;  // the idle process runs no image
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
    if (::CompareStringOrdinal(ImageNameOfHandle(process.Get()).c_str(), -1, entry.strImageName.c_str(), -1,
                               TRUE) != CSTR_EQUAL)
        return false;
    if (!::TerminateProcess(process.Get(), 1)) return false;
    ::WaitForSingleObject(process.Get(), waitMs);
    return true;
}

}  // namespace platform
