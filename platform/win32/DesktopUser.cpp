/*
 * Works out, once per process, whose desktop the installer runs on, by comparing the process's own
 * user with the user of the desktop shell's process. ReadSession gathers these facts and opens the
 * shell's token; Session caches the result behind a once_flag, and every public call here reads
 * that cache. The shell's token is kept only when ChooseUserFolders picks the desktop user, and it
 * is then used to resolve that user's Downloads and Local AppData folders. FindDesktopUser gives
 * an empty result on this platform.
 */
#include "platform/DesktopUser.h"

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <mutex>
#include <vector>

#include "platform/TextConv.h"

namespace platform {
namespace {

// The first call only learns the needed size and is expected to fail for want of a buffer, so its
// result is ignored; a size of 0 means the token cannot be queried. Every failure gives an empty
// string.
std::wstring TokenUserSid(HANDLE token) {
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return L"";
    std::vector<unsigned char> buffer(size);
    if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return L"";
    LPWSTR text = nullptr;
    // The SID points into `buffer`, so it is converted while the buffer lives; the text
    // ConvertSidToStringSidW allocates is released with LocalFree.
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return L"";
    std::wstring sid = text;
    ::LocalFree(text);
    return sid;
}

// The session's facts and the desktop shell's token, read once.
struct CSessionState {
    DesktopSession facts;
    HANDLE shellToken = nullptr;  // kept only when the shell's user is another
    std::string note;             // why the shell's side is unknown, for the log
};

CSessionState ReadSession() {
    CSessionState state;
    state.facts.ourUserSid = CurrentUserSid();
    // The shell's window belongs to the person at this desktop: Explorer runs as them, unelevated.
    HWND shell = ::GetShellWindow();
    DWORD pid = 0;
    // GetWindowThreadProcessId gives 0 for a window that is gone, and a pid of 0 is rejected as
    // well.
    if (shell == nullptr || ::GetWindowThreadProcessId(shell, &pid) == 0 || pid == 0) {
        state.note = "no desktop shell";
        return state;
    }
    // The narrowest process right with which OpenProcessToken still works.
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) {
        state.note =
            "the desktop shell's process cannot be opened (error " + std::to_string(::GetLastError()) + ")";
        return state;
    }
    HANDLE token = nullptr;
    // Impersonate and duplicate rights are asked for so that SHGetKnownFolderPath can later
    // resolve folders as that user; `shellTokenOpened` is set only when a SID was also read from
    // the token.
    if (::OpenProcessToken(process, TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE, &token)) {
        state.facts.shellUserSid = TokenUserSid(token);
        state.facts.shellTokenOpened = !state.facts.shellUserSid.empty();
    } else {
        state.note =
            "the desktop shell's token cannot be opened (error " + std::to_string(::GetLastError()) + ")";
        // Without its token the user is still known by the process's token for query alone.
        HANDLE queryToken = nullptr;
        // A second, query-only open still tells whose desktop it is, even though the folders then
        // cannot be resolved.
        if (::OpenProcessToken(process, TOKEN_QUERY, &queryToken)) {
            state.facts.shellUserSid = TokenUserSid(queryToken);
            ::CloseHandle(queryToken);
        }
    }
    ::CloseHandle(process);
    // ChooseUserFolders sees the facts gathered so far; the token is kept only for the DesktopUser
    // choice and is otherwise closed here. When the full open failed, `token` is null and nothing
    // is kept.
    if (token != nullptr && ChooseUserFolders(state.facts) == UserFolderChoice::DesktopUser)
        state.shellToken = token;
    else if (token != nullptr)
        ::CloseHandle(token);
    return state;
}

const CSessionState& Session() {
    static std::once_flag once;
    static CSessionState state;
    // The first caller runs ReadSession and concurrent callers wait for it; later calls return the
    // cached state without touching the system again.
    std::call_once(once, [] { state = ReadSession(); });
    return state;
}

}  // namespace

// An elevated installer of the same account opens programs as that person already (the desktop
// shell route keeps them unelevated): there is no invoking user to switch to.
DesktopUser FindDesktopUser() {
    return DesktopUser{};
}

// Both arguments are ignored on this platform.
DesktopUser FindDesktopUser(bool, const EnvironmentLookup&) {
    return DesktopUser{};
}

std::wstring CurrentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
    std::wstring sid = TokenUserSid(token);
    ::CloseHandle(token);
    return sid;
}

DesktopSession ReadDesktopSession() {
    return Session().facts;
}

bool DesktopUserFolder(DesktopUserFolderId id, std::wstring& out) {
    const CSessionState& state = Session();
    // False whenever no token was kept, that is whenever the choice is not DesktopUser; `out` is
    // then left as it was.
    if (state.shellToken == nullptr) return false;
    PWSTR path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(
        id == DesktopUserFolderId::Downloads ? FOLDERID_Downloads : FOLDERID_LocalAppData, KF_FLAG_DEFAULT,
        state.shellToken, &path);
    const bool ok = SUCCEEDED(result) && path != nullptr && path[0] != L'\0';
    if (ok) out = path;
    ::CoTaskMemFree(path);
    while (ok && out.size() > 3 && (out.back() == L'\\' || out.back() == L'/')) out.pop_back();
    return ok;
}

std::string DescribeDesktopSession() {
    const CSessionState& state = Session();
    const std::string ours = WideToUtf8(state.facts.ourUserSid);
    const std::string shells = WideToUtf8(state.facts.shellUserSid);
    // The Own case falls through to the checks below the switch.
    switch (ChooseUserFolders(state.facts)) {
        case UserFolderChoice::DesktopUser:
            return "over-the-shoulder elevation: the installer runs as " + ours +
                   ", the desktop belongs to " + shells +
                   "; the download and the log go to the desktop user's folders";
        case UserFolderChoice::OwnSayWhere:
            return "over-the-shoulder elevation: the installer runs as " + ours +
                   ", the desktop belongs to " + shells + ", whose folders cannot be reached (" + state.note +
                   "); the download and the log stay in the installer's own folders";
        case UserFolderChoice::Own:
            break;
    }
    // An empty shell SID means the shell's user could not be read, and the note says why; an empty
    // own SID is shown as "(unknown)".
    if (shells.empty())
        return "the installer runs as " + (ours.empty() ? std::string("(unknown)") : ours) +
               "; the desktop's user is not known (" + state.note + "); its own folders are used";
    return "the installer runs as the desktop's user " + ours;
}

}  // namespace platform
