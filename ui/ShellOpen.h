#pragma once
// Opening a web address, document or program the way the desktop's shell does, without waiting
// for it: in place of ShellExecute with the "open" verb. The default opener hands addresses and
// documents to xdg-open and starts executable files directly (with the parameters split by the
// Windows command-line rules, in the given working folder), each detached from the installer.
// Tests put an opener of their own in place.
//
// Thread-safe. A failure is only reported through the result; callers of the windows ignore it.
#include <memory>
#include <string>

class IShellOpen {
public:
    virtual ~IShellOpen() = default;
    // True when the opener could be started. nShowCmd is the SW_ value the caller asked for (the
    // desktop decides how windows appear; it is passed on for openers that care).
    virtual bool Open(const std::wstring& target, const std::wstring& parameters, const std::wstring& folder,
                      int nShowCmd) = 0;
};

// The desktop opener described above.
class CDesktopShellOpen : public IShellOpen {
public:
    bool Open(const std::wstring& target, const std::wstring& parameters, const std::wstring& folder,
              int nShowCmd) override;
};

// The process-wide opener (the desktop one unless replaced) and its setter, which returns the one
// it replaced.
std::shared_ptr<IShellOpen> ShellOpener();
std::shared_ptr<IShellOpen> SetShellOpener(std::shared_ptr<IShellOpen> opener);

// ShellOpener()->Open(...).
bool ShellOpen(const std::wstring& target, const std::wstring& parameters = L"",
               const std::wstring& folder = L"", int nShowCmd = 1);
