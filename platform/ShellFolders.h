#pragma once
// The shell's folders in their Linux form: the programs folder (/opt for root, else ~/.local/opt),
// the user's profile (home folder), the Downloads folder (the XDG download folder, else
// ~/Downloads), a private temporary folder (mode 0700, made once per process and removed with it),
// the user's state folder and runtime folder. Texts come without a trailing separator.
// Thread-safe.
#include <mutex>
#include <string>

namespace platform {

class IShellFolders {
public:
    virtual ~IShellFolders() = default;
    // Each returns false when the folder cannot be found (or, for the temporary folder, made).
    virtual bool ProgramsFolder(std::wstring& out) = 0;
    virtual bool ProfileFolder(std::wstring& out) = 0;
    virtual bool DownloadsFolder(std::wstring& out) = 0;
    virtual bool TempFolder(std::wstring& out) = 0;
    // Where the program keeps its own files (registry store, crash report): ~/.local/state/vantorel-movelo.
    virtual bool StateFolder(std::wstring& out) = 0;
    // A per-user folder for locks: /run/user/<uid> when it is ours, else the state folder.
    virtual bool RuntimeFolder(std::wstring& out) = 0;
};

#ifdef _WIN32
// The known folders of the Windows shell: "Program Files (x86)" (the installer is a 32-bit
// program by design), the profile, Downloads, a private folder (elevated: in the system's temporary
// folder, for administrators only, see PrivateFolder.h; else under the user's temporary folder),
// and "%LOCALAPPDATA%\Vantorel Movelo" for the program's own files and locks.
class CWindowsShellFolders : public IShellFolders {
public:
    // `profileOverride`: a folder that stands in for the profile and the folders under it (tests).
    explicit CWindowsShellFolders(std::wstring profileOverride = L"");
    ~CWindowsShellFolders() override;

    bool ProgramsFolder(std::wstring& out) override;
    bool ProfileFolder(std::wstring& out) override;
    bool DownloadsFolder(std::wstring& out) override;
    bool TempFolder(std::wstring& out) override;
    bool StateFolder(std::wstring& out) override;
    bool RuntimeFolder(std::wstring& out) override;

private:
    std::wstring m_strProfileOverride;
    std::mutex m_mtxTemp;
    std::wstring m_strTemp;  // made on first request
};
#else
class CLinuxShellFolders : public IShellFolders {
public:
    // `profileOverride`: a folder that stands in for the home folder (tests); empty for the real one.
    explicit CLinuxShellFolders(std::wstring profileOverride = L"", std::wstring tempBase = L"/tmp");
    ~CLinuxShellFolders() override;

    bool ProgramsFolder(std::wstring& out) override;
    bool ProfileFolder(std::wstring& out) override;
    bool DownloadsFolder(std::wstring& out) override;
    bool TempFolder(std::wstring& out) override;
    bool StateFolder(std::wstring& out) override;
    bool RuntimeFolder(std::wstring& out) override;

private:
    std::wstring m_strProfileOverride;
    std::wstring m_strTempBase;
    std::mutex m_mtxTemp;
    std::wstring m_strTemp;  // made on first request
};
#endif

}  // namespace platform
