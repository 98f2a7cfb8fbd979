#include "platform/SignedImage.h"

#include <windows.h>

#include <atomic>
#include <climits>
#include <string>
#include <vector>

#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/TextConv.h"
#include "platform/win32/Handle.h"

namespace platform {
namespace {

// Larger setup programs than this are refused, as on Linux.
constexpr uint64_t kMaxImageSize = static_cast<uint64_t>(INT_MAX);

std::wstring FolderOf(const std::wstring& file) {
    const size_t slash = file.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : file.substr(0, slash);
}

// Deletes a copy and the folder made for it. A copy that still runs cannot be deleted; the
// private temporary folder goes with the process.
void RemoveCopy(const std::wstring& copy) {
    ::DeleteFileW(copy.c_str());
    ::RemoveDirectoryW(FolderOf(copy).c_str());
}

// Removes the copy unless the image took it over.
class CCopyGuard {
public:
    explicit CCopyGuard(std::wstring copy) : m_strCopy(std::move(copy)) {}
    ~CCopyGuard() {
        if (!m_strCopy.empty()) RemoveCopy(m_strCopy);
    }
    CCopyGuard(const CCopyGuard&) = delete;
    CCopyGuard& operator=(const CCopyGuard&) = delete;
    void Release() { m_strCopy.clear(); }

private:
    std::wstring m_strCopy;
};

// A folder of its own in the private temporary folder, so that the copy keeps the setup's file
// name (the name its process shows).
bool MakeCopyFolder(std::wstring& folder) {
    static std::atomic<unsigned> s_nextFolder{0};
    std::wstring temp;
    if (!ShellFolders()->TempFolder(temp)) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring candidate = temp + L"\\signed-" + std::to_wstring(++s_nextFolder);
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
            folder = candidate;
            return true;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

// What makes a file this file (its volume and index), and its size.
struct FileIdentity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
    uint64_t size;
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
    }
};

// False for anything but a plain file on a disk (a link or junction put in its place too).
bool IdentityOf(HANDLE file, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return false;
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow,
                (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow};
    return true;
}

// Copies the whole source; false on a read or write error or when it grows beyond the limit.
bool CopyAll(HANDLE from, HANDLE to, uint64_t& copied) {
    std::vector<char> buffer(1 << 20);
    copied = 0;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
        if (got == 0) return true;
        copied += got;
        if (copied > kMaxImageSize) return false;
        DWORD written = 0;
        if (!::WriteFile(to, buffer.data(), got, &written, nullptr) || written != got) return false;
    }
}

}  // namespace

CSignedImage::~CSignedImage() {
    if (m_hImage != 0) ::CloseHandle(reinterpret_cast<HANDLE>(m_hImage));
    if (!m_strCopy.empty()) RemoveCopy(m_strCopy);
}

TrustResult CSignedImage::Load(const std::wstring& path, const std::wstring& trustedRoots,
                               std::unique_ptr<CSignedImage>& image, std::string* signer) {
    image.reset();
    if (signer != nullptr) signer->clear();
    if (path.empty()) return TrustResult::Unreadable;
    // Nobody may write or delete the download while it is copied.
    CHandle source(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (source.Get() == nullptr || ::GetFileType(source.Get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(source.Get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return TrustResult::Unreadable;

    std::wstring folder;
    if (!MakeCopyFolder(folder)) {
        LogEventF("signature", "no private folder for the copy of %s (error %lu)",
                  WideToUtf8(FileNameOfPath(path)).c_str(), ::GetLastError());
        return TrustResult::Unreadable;
    }
    std::wstring name = FileNameOfPath(path);
    if (name.empty()) name = L"setup.exe";
    const std::wstring copy = folder + L"\\" + name;
    CCopyGuard guard(copy);
    uint64_t size = 0;
    FileIdentity written{};
    {
        CHandle writer(::CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (writer.Get() == nullptr || !CopyAll(source.Get(), writer.Get(), size) ||
            !IdentityOf(writer.Get(), written)) {
            LogEventF("signature", "cannot copy %s into the private folder (error %lu)",
                      WideToUtf8(name).c_str(), ::GetLastError());
            return TrustResult::Unreadable;
        }
    }  // closed: a program cannot start while anyone holds it open for writing
    // From here on, for as long as the image lives, nobody can write, rename or delete the copy.
    // The check reads through this handle, and Start runs the file it holds; so the chain from
    // check to start is unbroken. The one gap, between the writer's close and this open, is closed
    // by the private folder's access list (administrators only) and by the identity check below:
    // the file held is the very file written, as large as written, in the folder made for it.
    CHandle held(::CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FileIdentity opened{};
    if (held.Get() == nullptr || !IdentityOf(held.Get(), opened) || !(opened == written) ||
        opened.size != size) {
        LogEventF("signature", "the copy of %s changed before it was held; refused",
                  WideToUtf8(name).c_str());
        return TrustResult::Unreadable;
    }
    const TrustResult result =
        VerifyFileSignature(reinterpret_cast<intptr_t>(held.Get()), copy, trustedRoots, signer);
    LARGE_INTEGER checked{};
    if (result != TrustResult::Trusted) return result;
    if (!::GetFileSizeEx(held.Get(), &checked)) return TrustResult::Unreadable;
    image.reset(new CSignedImage(reinterpret_cast<intptr_t>(held.Release()), path,
                                 static_cast<size_t>(checked.QuadPart), copy));
    guard.Release();
    return TrustResult::Trusted;
}

}  // namespace platform
