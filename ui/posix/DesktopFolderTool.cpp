// The desktop's own folder chooser on Linux: zenity or kdialog, run as a child process while the
// owner window keeps painting.
#include "ui/DesktopFolderTool.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/TextConv.h"
#include "toolkit/WinApi.h"

extern char** environ;

namespace {

// The full path of a program found in PATH, or empty text.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return "";
}

// The chooser's command line, or an empty list when no desktop chooser is installed.
std::vector<std::string> ChooserCommand(const std::string& title, const std::string& start) {
    if (std::string zenity = FindProgram("zenity"); !zenity.empty()) {
        std::vector<std::string> args{zenity, "--file-selection", "--directory", "--title=" + title};
        if (!start.empty()) args.push_back("--filename=" + start + "/");
        return args;
    }
    if (std::string kdialog = FindProgram("kdialog"); !kdialog.empty()) {
        return {kdialog, "--getexistingdirectory", start.empty() ? "." : start, "--title", title};
    }
    return {};
}

// A running chooser whose standard output is read by a thread of its own.
struct CChooserRun {
    pid_t pid = -1;
    std::string output;
    int status = -1;
    std::atomic<bool> done{false};
};

bool StartChooser(const std::vector<std::string>& command, CChooserRun& run, int& readFd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    std::vector<std::string> copy = command;
    for (std::string& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&run.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    readFd = fds[0];
    return true;
}

// Runs the chooser to its end while the UI thread goes on painting; the owner takes no input
// meanwhile. A quit message ends the chooser and is passed on.
bool RunDesktopChooser(HWND hOwner, const std::vector<std::string>& command, std::string& chosen) {
    CChooserRun run;
    int readFd = -1;
    if (!StartChooser(command, run, readFd)) return false;
    std::thread reader([&run, readFd, hOwner] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(readFd, buffer, sizeof buffer)) > 0)
            run.output.append(buffer, static_cast<size_t>(n));
        ::close(readFd);
        while (::waitpid(run.pid, &run.status, 0) < 0 && errno == EINTR) {
        }
        run.done = true;
        if (hOwner != nullptr) ::PostMessageW(hOwner, WM_NULL, 0, 0);  // wakes the loop below
    });
    const bool wasEnabled = hOwner != nullptr && ::IsWindowEnabled(hOwner);
    if (wasEnabled) ::EnableWindow(hOwner, FALSE);
    MSG msg;
    while (hOwner != nullptr && !run.done && ::IsWindow(hOwner)) {
        if (!::GetMessageW(&msg, nullptr, 0, 0)) {
            ::kill(run.pid, SIGTERM);
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        ::DispatchMessageW(&msg);
    }
    reader.join();
    if (wasEnabled && ::IsWindow(hOwner)) {
        ::EnableWindow(hOwner, TRUE);
        ::SetActiveWindow(hOwner);
    }
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) return false;
    while (!run.output.empty() && (run.output.back() == '\n' || run.output.back() == '\r'))
        run.output.pop_back();
    chosen = run.output;
    return !chosen.empty();
}

}  // namespace

std::optional<bool> ChooseWithDesktopTool(HWND hOwner, const std::wstring& title,
                                          const std::wstring& startFolder, std::wstring& folder) {
    const std::vector<std::string> command =
        ChooserCommand(platform::WideToUtf8(title), platform::WideToUtf8(startFolder));
    if (command.empty()) return std::nullopt;
    std::string chosen;
    if (!RunDesktopChooser(hOwner, command, chosen)) return false;
    folder = platform::Utf8ToWide(chosen);
    return !folder.empty();
}
