// The shell's folder dialog: IFileOpenDialog picking folders that exist in the file system.
#include "platform/FolderPicker.h"

#include <windows.h>
// After windows.h, which they need.
#include <shobjidl.h>
#include <wrl/client.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/FilePath.h"
#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "platform/TextConv.h"
#include "platform/win32/ComApartment.h"

using Microsoft::WRL::ComPtr;

namespace platform {
namespace {

std::mutex g_mtxOpen;
std::multiset<DWORD> g_openThreads;  // guarded by g_mtxOpen: the threads inside a picker's Show

// Marks the calling thread as showing a picker for as long as it lives.
class COpenPicker {
public:
    COpenPicker() : m_thread(::GetCurrentThreadId()) {
        std::lock_guard<std::mutex> lock(g_mtxOpen);
        g_openThreads.insert(m_thread);
    }
    ~COpenPicker() {
        std::lock_guard<std::mutex> lock(g_mtxOpen);
        g_openThreads.erase(g_openThreads.find(m_thread));
    }
    COpenPicker(const COpenPicker&) = delete;
    COpenPicker& operator=(const COpenPicker&) = delete;

private:
    DWORD m_thread;
};

BOOL CALLBACK CancelDialog(HWND hWnd, LPARAM) {
    // The picker's own top-level window; an owned message box of it goes with it.
    if (::IsWindowVisible(hWnd) && ::GetWindow(hWnd, GW_OWNER) == nullptr)
        ::PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return TRUE;
}

FolderPick Unavailable(const std::string& what, HRESULT hr) {
    FolderPick pick;
    pick.status = FolderPick::Status::Unavailable;
    pick.reason = what + " (" + HresultText(hr) + ")";
    LogEvent("folder", "system folder picker unavailable: " + pick.reason);
    return pick;
}

// The folder itself when it exists, else its nearest existing parent; empty when none does (or
// the path is relative: the picker's own start is better than a guess).
std::wstring ExistingStart(const std::wstring& start) {
    if (start.empty() || !IsAbsolutePath(start)) return L"";
    std::error_code ec;
    for (std::filesystem::path path = ToPath(start); !path.empty(); path = path.parent_path()) {
        if (std::filesystem::is_directory(path, ec)) return path.wstring();
        if (path == path.parent_path()) break;
    }
    return L"";
}

}  // namespace

bool HasSystemFolderPicker() {
    return true;
}

void CancelFolderPickers() {
    std::lock_guard<std::mutex> lock(g_mtxOpen);
    for (DWORD thread : g_openThreads) ::EnumThreadWindows(thread, CancelDialog, 0);
}

FolderPick PickFolder(void* ownerHandle, const std::wstring& title, const std::wstring& startFolder) {
    CComApartment apartment;
    ComPtr<IFileOpenDialog> dialog;
    HRESULT hr =
        ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog));
    if (FAILED(hr)) return Unavailable("the folder dialog could not be made", hr);

    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    hr = dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    if (FAILED(hr)) return Unavailable("the dialog does not pick folders", hr);
    dialog->SetTitle(title.c_str());
    if (const std::wstring start = ExistingStart(startFolder); !start.empty()) {
        ComPtr<IShellItem> item;
        // A folder the shell cannot parse just leaves the dialog's own start.
        if (SUCCEEDED(::SHCreateItemFromParsingName(start.c_str(), nullptr, IID_PPV_ARGS(&item))))
            dialog->SetFolder(item.Get());
    }

    {
        COpenPicker open;
        hr = dialog->Show(static_cast<HWND>(ownerHandle));
    }
    FolderPick pick;
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        pick.status = FolderPick::Status::Cancelled;
        LogEvent("folder", "system folder picker cancelled");
        return pick;
    }
    if (FAILED(hr)) return Unavailable("the folder dialog could not be shown", hr);

    ComPtr<IShellItem> result;
    PWSTR path = nullptr;
    hr = dialog->GetResult(&result);
    if (SUCCEEDED(hr)) hr = result->GetDisplayName(SIGDN_FILESYSPATH, &path);
    if (FAILED(hr) || path == nullptr) {
        // Closed with OK but nothing in the file system (FOS_FORCEFILESYSTEM should rule it out):
        // no folder was chosen.
        pick.status = FolderPick::Status::Cancelled;
        LogEvent("folder", "system folder picker gave no file-system folder (" + HresultText(hr) + ")");
        return pick;
    }
    pick.status = FolderPick::Status::Chosen;
    pick.folder = path;
    ::CoTaskMemFree(path);
    LogEvent("folder", "system folder picker chose \"" + WideToUtf8(pick.folder) + "\"");
    return pick;
}

}  // namespace platform
