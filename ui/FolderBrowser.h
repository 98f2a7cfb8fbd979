#pragma once
// What the installer's own folder dialog browses, without the window: the current folder, its
// sub-folders, the moves (into a sub-folder, up, to a typed path) and making a new sub-folder.
//
// Paths are absolute and lexically normal, without a trailing "/" (the root is "/"). The list
// holds the sub-folders' names sorted without regard to ASCII case (then exactly), leaves out
// hidden ones (starting with "."), and also names that are not valid UTF-8, which could not be
// shown or given back. A symbolic link to a folder is listed as a folder.
//
// Failures are values; nothing here throws. UI thread only (no shared state).
#include <string>
#include <vector>

class CFolderBrowser {
public:
    enum class EStatus {
        Ok,
        NoSuchFolder,  // the path names nothing, or something other than a folder: nothing moved
        Unreadable,    // moved, but the folder's contents could not be read: the list is empty
        BadName,       // a new folder's name is empty, "." or "..", or holds "/"
        Exists,        // a file or folder of that name is already there
        NotAllowed,    // no permission, or a read-only file system
        Failed,        // any other failure to make the folder
    };

    // Starts at startFolder (blanks trimmed) when it is absolute: the folder itself, or else its
    // nearest parent that is a folder; otherwise at home, and at "/" when home is not absolute.
    EStatus Start(const std::wstring& startFolder, const std::wstring& home);

    const std::wstring& GetCurrent() const { return m_strCurrent; }
    const std::vector<std::wstring>& GetSubfolders() const { return m_vecSubfolders; }
    // False at the root.
    bool CanGoUp() const { return m_strCurrent != L"/"; }

    // Into a sub-folder of the current folder, by its name as listed.
    EStatus Into(const std::wstring& name);
    // To the parent folder; nothing at the root.
    EStatus Up();
    // To a typed path: blanks around it are trimmed; "~" and "~/..." start at home; a relative
    // path is taken from the current folder. Empty text is NoSuchFolder.
    EStatus Go(const std::wstring& typed);
    // Makes the sub-folder in the current folder (its name trimmed of blanks) and goes into it.
    EStatus MakeFolder(const std::wstring& name);
    // Reads the current folder's sub-folders again.
    EStatus Refresh() { return Read(); }

private:
    EStatus MoveTo(const std::string& path);
    EStatus Read();

    std::wstring m_strHome;
    std::wstring m_strCurrent = L"/";
    std::vector<std::wstring> m_vecSubfolders;
};
