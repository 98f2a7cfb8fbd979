#pragma once
// What the installer opens on the desktop, in place of ShellExecute with the "open" verb, without
// waiting for it:
// - a web address goes to the desktop's browser, and only when IsWebAddress accepts it: the
//   offline download address comes from the server, and nothing it says may be run or opened as
//   a local file;
// - the installed product, a program path the installer built itself, is started;
// - a folder of the installer's own (the log's) goes to the desktop's file manager, only as an
//   absolute path of an existing folder.
// These rules hold on every platform and whichever opener is in place (tests put their own).
// Linux: xdg-open for addresses and folders, the product started directly, each as the person at
// the desktop (see platform/DesktopUser.h), detached from the installer. Windows: the shell's
// "open" verb for all three; when the installer is elevated (or cannot tell), only through the
// desktop's own shell, so that the browser, Explorer and the product run as the person at the
// desktop and unelevated. When that route fails, nothing is opened or started: never elevated.
//
// Thread-safe. A refusal or failure is logged on standard error and in the installer's log, and
// reported through the result (false), so that the window can tell the person how to open the
// address, folder or program themselves.
#include <memory>
#include <string>

class IShellOpen {
public:
    virtual ~IShellOpen() = default;
    // Called only with addresses as ShellReadyWebAddress gives them. nShowCmd is the SW_ value the
    // caller asked for (the desktop decides how windows appear; it is passed on for openers that
    // care).
    virtual bool OpenAddress(const std::wstring& address, int nShowCmd) = 0;
    // Called only with an absolute path. `folder` is the working folder (empty: ours).
    virtual bool StartProgram(const std::wstring& path, const std::wstring& folder, int nShowCmd) = 0;
    // Called only with the absolute path of an existing folder.
    virtual bool OpenFolder(const std::wstring& folder, int nShowCmd) = 0;
};

// The desktop opener described above. On Linux the browser is the first xdg-open on our PATH,
// given the address as its only argument.
class CDesktopShellOpen : public IShellOpen {
public:
    bool OpenAddress(const std::wstring& address, int nShowCmd) override;
    bool StartProgram(const std::wstring& path, const std::wstring& folder, int nShowCmd) override;
    // On Linux the folder is xdg-open's only argument, started without a shell; being absolute, it
    // cannot read as an option.
    bool OpenFolder(const std::wstring& folder, int nShowCmd) override;
};

// The process-wide opener (the desktop one unless replaced) and its setter, which returns the one
// it replaced.
std::shared_ptr<IShellOpen> ShellOpener();
std::shared_ptr<IShellOpen> SetShellOpener(std::shared_ptr<IShellOpen> opener);

// ShellOpener()->OpenAddress(...) with the address in the form ShellReadyWebAddress gives (only
// RFC 3986's characters); anything that is no web address is refused (false) and logged.
bool OpenWebAddress(const std::wstring& address, int nShowCmd);
// ShellOpener()->StartProgram(...) for an absolute path; anything else is refused and logged.
bool StartInstalledProgram(const std::wstring& path, const std::wstring& folder, int nShowCmd);
// ShellOpener()->OpenFolder(...) for the absolute path of an existing folder; anything else is
// refused and logged.
bool OpenLocalFolder(const std::wstring& folder, int nShowCmd);
