#pragma once
// Stand-ins for the desktop's shell opener (platform/ShellOpen.h): a recorder of what would have
// been opened or started, and the scope that puts an opener in place for one test and the earlier
// one back afterwards. The recorder is safe from any thread.
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/ShellOpen.h"

namespace testsupport {

class CRecordingShellOpen : public IShellOpen {
public:
    struct COpened {
        std::wstring target;  // the address, program or folder
        std::wstring folder;  // a program's working folder
        int nShow = 0;
        bool program = false;      // started as a program, not opened as an address
        bool localFolder = false;  // a folder opened in the file manager
    };

    bool OpenAddress(const std::wstring& address, int nShowCmd) override {
        return Record({address, L"", nShowCmd, false, false});
    }
    bool StartProgram(const std::wstring& path, const std::wstring& folder, int nShowCmd) override {
        return Record({path, folder, nShowCmd, true, false});
    }
    bool OpenFolder(const std::wstring& folder, int nShowCmd) override {
        return Record({folder, L"", nShowCmd, false, true});
    }

    std::vector<COpened> Opened() const {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vecOpened;
    }
    // Each in words, to compare whole lists: "address <address>", "program <path> in <folder>",
    // "folder <folder>".
    std::vector<std::wstring> Described() const {
        std::vector<std::wstring> lines;
        for (const COpened& opened : Opened()) {
            if (opened.program)
                lines.push_back(L"program " + opened.target + L" in " + opened.folder);
            else if (opened.localFolder)
                lines.push_back(L"folder " + opened.target);
            else
                lines.push_back(L"address " + opened.target);
        }
        return lines;
    }

private:
    bool Record(COpened opened) {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_vecOpened.push_back(std::move(opened));
        return true;
    }

    mutable std::mutex m_mtx;
    std::vector<COpened> m_vecOpened;
};

// Puts an opener in place while it lives.
class CShellOpenerInPlace {
public:
    explicit CShellOpenerInPlace(std::shared_ptr<IShellOpen> opener)
        : m_old(SetShellOpener(std::move(opener))) {}
    ~CShellOpenerInPlace() { SetShellOpener(m_old); }
    CShellOpenerInPlace(const CShellOpenerInPlace&) = delete;
    CShellOpenerInPlace& operator=(const CShellOpenerInPlace&) = delete;

private:
    std::shared_ptr<IShellOpen> m_old;
};

}  // namespace testsupport
