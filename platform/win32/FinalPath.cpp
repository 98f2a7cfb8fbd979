/*
 * Resolves files and folders to the path the file system really reaches, and deletes a file only
 * after checking that path. Paths from GetFinalPathNameByHandleW lose their "\\?\" prefix, and a
 * folder is compared with its own full long form, so a junction or link anywhere along it shows up
 * as a mismatch. Deletion opens the file itself rather than a link at its name, checks either the
 * final folder (RemoveFileIn) or the identity with an already open descriptor (DeleteOpenFile),
 * and then marks that same handle for deletion.
 */
#include "platform/FinalPath.h"

#include <io.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/Handle.h"

namespace platform {
namespace {

// Our handles do not stop others from reading, writing, renaming or deleting the file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// "\\?\C:\x" -> "C:\x", "\\?\UNC\server\share" -> "\\server\share".
std::wstring WithoutLongPrefix(std::wstring path) {
    // For "\\?\UNC\server\share", substr(7) leaves "\server\share", and the added "\" makes
    // "\\server\share".
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
    if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

std::wstring FinalPathOfHandle(HANDLE handle) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // When the path fits, n is its length without the terminator; when it does not, n is the
        // size needed including it, so the buffer grows to that and the call runs once more. A 0
        // result, or a second miss, gives an empty string.
        const DWORD n = ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return L"";
        if (n < buffer.size()) return WithoutLongPrefix(std::wstring(buffer.data(), n));
        buffer.resize(n + 1);
    }
    return L"";
}

// The folder as given, in the form the final path takes: full, with long names, no trailing "\".
std::wstring FullLongPath(const std::wstring& path) {
    // Asked with no buffer, the call returns the size including the terminator; the second call
    // returns the length without it, so the resize drops the extra null, and a 0 result empties
    // the string.
    const DWORD full = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (full == 0) return L"";
    std::wstring out(full, L'\0');
    out.resize(::GetFullPathNameW(path.c_str(), full, out.data(), nullptr));
    // GetLongPathNameW swaps each short 8.3 component for its long name; it fails for a path that
    // does not exist, which then keeps its full form.
    const DWORD length = ::GetLongPathNameW(out.c_str(), nullptr, 0);
    if (length > 0) {
        std::wstring longer(length, L'\0');
        const DWORD n = ::GetLongPathNameW(out.c_str(), longer.data(), length);
        if (n > 0 && n < length) out = longer.substr(0, n);
    }
    while (out.size() > 3 && (out.back() == L'\\' || out.back() == L'/')) out.pop_back();
    return WithoutLongPrefix(out);
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    // The final TRUE makes the ordinal comparison ignore case, as Windows file names do, with no
    // locale rules involved.
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    // The volume serial number and the file index name one file whatever path it was opened by.
    return ::GetFileInformationByHandle(a, &x) && ::GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

bool DeleteThrough(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    // The file is marked for deletion through this handle, so it is the very file that was checked
    // that goes, not whatever the name points to by then.
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) !=
           FALSE;
}

// A regular file's handle opened for deletion, not through a link or junction at its name.
HANDLE OpenForDeletion(const std::wstring& path) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, and the attribute
    // check then turns away links and folders. DELETE access is what the disposition call needs.
    HANDLE handle = ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        ::CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

}  // namespace

std::wstring FinalPathOfOpenFile(int fd) {
    // _get_osfhandle gives INVALID_HANDLE_VALUE for a descriptor that is not open.
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) return L"";
    return FinalPathOfHandle(handle);
}

std::wstring CheckedFolderPath(const std::wstring& folder) {
    if (folder.empty()) return L"";
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all. CHandle turns
    // INVALID_HANDLE_VALUE into null, which is why the next check is against nullptr.
    CHandle dir(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (dir.Get() == nullptr || !::GetFileInformationByHandle(dir.Get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return L"";
    // A junction or link further up shows as a final path other than the one asked for.
    const std::wstring final = FinalPathOfHandle(dir.Get());
    // Example: for "C:\Data\Out" where "Data" is a junction to "D:\Store", the final path is
    // "D:\Store\Out", which differs, so the folder is refused.
    if (final.empty() || !SamePath(final, FullLongPath(folder))) return L"";
    return final;
}

bool RemoveFileIn(const std::wstring& path, const std::wstring& folder) {
    // A cheap check on names comes first; the folder reached through the opened file's handle must
    // then also equal the checked folder, so a parent that is a junction fails even though the
    // names agree.
    if (!SamePath(FullLongPath(FolderOfPath(path)), FullLongPath(folder))) return false;
    CHandle file(OpenForDeletion(path));
    const std::wstring checked = CheckedFolderPath(folder);
    if (file.Get() == nullptr || checked.empty() ||
        !SamePath(FolderOfPath(FinalPathOfHandle(file.Get())), checked))
        return false;
    return DeleteThrough(file.Get());
}

bool DeleteOpenFile(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) return false;
    // The name is recovered from the descriptor and opened again; SameFile makes sure it still
    // leads to the file held open before that file is deleted.
    const std::wstring final = FinalPathOfHandle(handle);
    if (final.empty()) return false;
    CHandle file(OpenForDeletion(final));
    return file.Get() != nullptr && SameFile(file.Get(), handle) && DeleteThrough(file.Get());
}

}  // namespace platform
