#include "platform/ShellFolders.h"

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <random>

#include "platform/DesktopUser.h"
#include "platform/FilePath.h"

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
        std::wstring base;
        if (!m_strProfileOverride.empty()) {
            base = m_strProfileOverride + L"\\Temp";
            std::error_code ec;
            fs::create_directories(ToPath(base), ec);
        } else {
            wchar_t buffer[MAX_PATH + 1];
            const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
            if (n == 0 || n > MAX_PATH) return false;
            base.assign(buffer, n);
            while (!base.empty() && base.back() == L'\\') base.pop_back();
        }
        // A new folder of our own; CreateDirectoryW fails on a name that exists, so a folder made
        // by someone else beforehand is never taken.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && m_strTemp.empty(); ++attempt) {
            wchar_t name[32];
            ::swprintf(name, 32, L"\\vantorel-movelo-%08x", static_cast<unsigned>(random()));
            const std::wstring candidate = base + name;
            if (::CreateDirectoryW(candidate.c_str(), nullptr))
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
