#include "platform/ShellFolders.h"

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <cwchar>
#include <filesystem>
#include <random>

#include "platform/DesktopUser.h"
#include "platform/FilePath.h"
#include "platform/InstallLog.h"
#include "platform/PrivateFolder.h"
#include "platform/win32/DesktopShellStart.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

constexpr const wchar_t* kProductFolder = L"Vantorel Movelo";

bool KnownFolder(REFKNOWNFOLDERID id, std::wstring& out) {
    PWSTR path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    const bool ok = SUCCEEDED(result) && path != nullptr && path[0] != L'\0';
    if (ok) out = path;
    ::CoTaskMemFree(path);
    while (ok && out.size() > 3 && (out.back() == L'\\' || out.back() == L'/')) out.pop_back();
    return ok;
}

// A long TEMP (past 260 characters, in a deep profile) is the user's folder too: grow to fit it.
bool UserTempFolder(std::wstring& out) {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    DWORD n = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n > buffer.size()) {
        buffer.assign(n, L'\0');
        n = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    if (n == 0 || n >= buffer.size()) return false;
    out.assign(buffer.data(), n);
    while (!out.empty() && out.back() == L'\\') out.pop_back();
    return true;
}

// The Windows folder as the system knows it (not %SystemRoot%, which the user's environment sets).
std::wstring WindowsFolder() {
    wchar_t buffer[MAX_PATH + 1];
    const UINT n = ::GetSystemWindowsDirectoryW(buffer, MAX_PATH + 1);
    return n == 0 || n > MAX_PATH ? std::wstring() : std::wstring(buffer, n);
}

// The security the private folder is made with: the admin-only access list with the High label,
// or without the label where the system refuses one (logged), or inherited.
class CPrivateFolderSecurity {
public:
    explicit CPrivateFolderSecurity(bool adminOnly) {
        if (!adminOnly) return;
        if (!Convert(kAdminOnlyFolderSddl)) {
            LogEventF("folders", "no integrity label for the private folder (error %lu); access list only",
                      ::GetLastError());
            Convert(kAdminOnlyFolderSddlWithoutLabel);
        }
    }
    ~CPrivateFolderSecurity() {
        if (m_pDescriptor != nullptr) ::LocalFree(m_pDescriptor);
    }
    CPrivateFolderSecurity(const CPrivateFolderSecurity&) = delete;
    CPrivateFolderSecurity& operator=(const CPrivateFolderSecurity&) = delete;

    bool Valid() const { return m_pDescriptor != nullptr; }

    // CreateDirectoryW's result; with the label, a refusal to set it makes the folder again without.
    bool MakeFolder(const std::wstring& path) {
        SECURITY_ATTRIBUTES attributes{sizeof attributes, m_pDescriptor, FALSE};
        if (::CreateDirectoryW(path.c_str(), m_pDescriptor != nullptr ? &attributes : nullptr)) return true;
        const DWORD error = ::GetLastError();
        if (!m_bLabel || (error != ERROR_PRIVILEGE_NOT_HELD && error != ERROR_INVALID_SECURITY_DESCR &&
                          error != ERROR_INVALID_PARAMETER && error != ERROR_ACCESS_DENIED))
            return false;
        LogEventF("folders",
                  "the private folder cannot carry an integrity label (error %lu); access list only", error);
        ::LocalFree(m_pDescriptor);
        m_pDescriptor = nullptr;
        if (!Convert(kAdminOnlyFolderSddlWithoutLabel)) return false;
        attributes.lpSecurityDescriptor = m_pDescriptor;
        return ::CreateDirectoryW(path.c_str(), &attributes) != FALSE;
    }

private:
    bool Convert(const wchar_t* sddl) {
        m_bLabel = std::wcsstr(sddl, L"S:") != nullptr;
        return ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &m_pDescriptor,
                                                                      nullptr) != FALSE;
    }

    PSECURITY_DESCRIPTOR m_pDescriptor = nullptr;
    bool m_bLabel = false;
};

}  // namespace

CWindowsShellFolders::CWindowsShellFolders(std::wstring profileOverride)
    : m_strProfileOverride(std::move(profileOverride)) {}

CWindowsShellFolders::~CWindowsShellFolders() {
    std::lock_guard<std::mutex> lock(m_mtxTemp);
    if (!m_strTemp.empty()) {
        std::error_code ec;
        fs::remove_all(ToPath(m_strTemp), ec);
    }
}

bool CWindowsShellFolders::ProgramsFolder(std::wstring& out) {
    if (!m_strProfileOverride.empty()) {
        out = m_strProfileOverride + L"\\Program Files (x86)";
        return true;
    }
    // A 64-bit build keeps the 32-bit program's folder; a 32-bit Windows has only one.
    return KnownFolder(FOLDERID_ProgramFilesX86, out) || KnownFolder(FOLDERID_ProgramFiles, out);
}

bool CWindowsShellFolders::ProfileFolder(std::wstring& out) {
    if (!m_strProfileOverride.empty()) {
        out = m_strProfileOverride;
        return true;
    }
    return KnownFolder(FOLDERID_Profile, out);
}

bool CWindowsShellFolders::DownloadsFolder(std::wstring& out) {
    if (!m_strProfileOverride.empty()) {
        out = m_strProfileOverride + L"\\Downloads";
        return true;
    }
    // Over the shoulder, the person at the desktop must find the download in their own Downloads.
    if (DesktopUserFolder(DesktopUserFolderId::Downloads, out)) return true;
    if (KnownFolder(FOLDERID_Downloads, out)) return true;
    std::wstring profile;
    if (!ProfileFolder(profile)) return false;
    out = profile + L"\\Downloads";
    return true;
}

bool CWindowsShellFolders::TempFolder(std::wstring& out) {
    std::lock_guard<std::mutex> lock(m_mtxTemp);
    if (m_strTemp.empty()) {
        std::wstring userTemp;
        if (!m_strProfileOverride.empty()) {
            userTemp = m_strProfileOverride + L"\\Temp";
            std::error_code ec;
            fs::create_directories(ToPath(userTemp), ec);
        } else if (!UserTempFolder(userTemp)) {
            return false;
        }
        const bool elevated = ProcessElevation() != Elevation::NotElevated;
        PrivateFolderPlan plan = PlanPrivateFolder(elevated, userTemp, WindowsFolder());
        if (!m_strProfileOverride.empty()) plan.base = userTemp;  // tests: the scratch root, same access list
        CPrivateFolderSecurity security(plan.adminOnly);
        if (plan.adminOnly && !security.Valid()) return false;
        // A new folder of our own; CreateDirectoryW fails on a name that exists, so a folder made
        // by someone else beforehand is never taken.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && m_strTemp.empty(); ++attempt) {
            wchar_t name[32];
            ::swprintf(name, 32, L"\\vantorel-movelo-%08x", static_cast<unsigned>(random()));
            const std::wstring candidate = plan.base + name;
            if (security.MakeFolder(candidate))
                m_strTemp = candidate;
            else if (::GetLastError() != ERROR_ALREADY_EXISTS)
                return false;
        }
        if (m_strTemp.empty()) return false;
    }
    out = m_strTemp;
    return true;
}

bool CWindowsShellFolders::StateFolder(std::wstring& out) {
    std::wstring local;
    // The log lives below this folder: over the shoulder, in the desktop user's profile, where
    // "open the log folder" can show it to them.
    if (!m_strProfileOverride.empty())
        local = m_strProfileOverride + L"\\AppData\\Local";
    else if (!DesktopUserFolder(DesktopUserFolderId::LocalAppData, local) &&
             !KnownFolder(FOLDERID_LocalAppData, local))
        return false;
    out = local + L"\\" + kProductFolder;
    return true;
}

bool CWindowsShellFolders::RuntimeFolder(std::wstring& out) {
    if (!StateFolder(out)) return false;
    std::error_code ec;
    fs::create_directories(ToPath(out), ec);
    return !ec || fs::is_directory(ToPath(out));
}

}  // namespace platform
